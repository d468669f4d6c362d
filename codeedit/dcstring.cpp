/*
 * Holds an editor's text as stored lines and carries out the edit, selection, undo, clipboard,
 * search and replace commands on it. Commands bracket their work in BeginUpdate and EndUpdate; the
 * outermost EndUpdate compares the state with the one recorded at the start and tells the clients
 * once. Edits come down to MoveCaret, InsertText, DeleteChars, BreakLine and JoinLines, which work
 * at the caret and record undo steps; Undo replays those steps through the same primitives. Stored
 * text keeps its tabs while caret and selection count display columns, so DisplayToRaw and
 * RawToDisplay stand between the two. Colouring is done on demand, line after line.
 */
#include "codeedit/dcstring.h"

#include "codeedit/dcinpfrm.h"
#include "codeedit/dcregexpr.h"
#include "codeedit/replunit.h"
#include "codeedit/searunit.h"
#include "platform/Clipbrd.h"
#include "platform/Dialogs.h"
#include "platform/Forms.h"
#include "toolkit/dcconsts.h"

#include <algorithm>
#include <memory>
#include <random>


IMPLEMENT_CLASS(TStringItem, p) {}
IMPLEMENT_CLASS(TInternalStrings, p) {}
IMPLEMENT_CLASS(TSourceStrings, p) {}
IMPLEMENT_CLASS(TExternalStrings, p) {}
IMPLEMENT_CLASS(TSelectionStrings, p) {}
namespace dcstring {
IMPLEMENT_CLASS(TPosition, p) {}
}  // namespace dcstring
IMPLEMENT_CLASS(TUndoList, p) {}
IMPLEMENT_CLASS(TCustomMemoSource, p) {}
IMPLEMENT_CLASS(TMemoSource, p) {
  using S = TMemoSource;
  p.Prop("Options", &S::Options, &S::SetOptions).Default(DefaultStringsOptions);
  p.Prop("SyntaxParser", &S::SyntaxParser, &S::SetSyntaxParser);
  p.Prop("TabStops", &S::TabStops, &S::SetTabStops);
  p.Prop("Delimeters", &S::Delimeters, &S::SetDelimeters);
  p.Prop("Lines", [](S* Self) -> TStrings* { return Self->Lines(); }, &S::SetLines);
  p.Prop("ReadOnly", &S::ReadOnly, &S::SetReadOnly).Default(false);
  p.Prop("BlockIndent", &S::BlockIndent, &S::SetBlockIndent).Default(1);
  p.Prop("SpacesInTab", &S::SpacesInTab, &S::SetSpacesInTab).Default(8);
  p.Prop("CodeTemplates", &S::CodeTemplates, &S::SetCodeTemplates);
  p.Prop("TemplatesType", &S::TemplatesType, &S::SetTemplatesType);
  p.Prop("HighlightUrls", &S::HighlightUrls, &S::SetHighlightUrls).Default(false);
  p.Prop("BlockOption", &S::BlockOption, &S::SetBlockOption).Default(bkBoth);
  p.Prop("OutFormat", &S::OutFormat, &S::SetOutFormat).Default(ofWindows);
  p.Prop("AllowUndo", &S::AllowUndo, &S::SetAllowUndo).Default(true);
  p.Prop("UndoLimit", &S::UndoLimit, &S::SetUndoLimit).Default(0);
  p.Prop("OnGetBackupName", &S::OnGetBackupName, &S::OnGetBackupName);
  p.Prop("OnGetSelectionType", &S::OnGetSelectionType, &S::OnGetSelectionType);
  p.Prop("OnPasteFromClipboard", &S::OnPasteFromClipboard, &S::OnPasteFromClipboard);
  p.Prop("OnCreateDialog", &S::OnCreateDialog, &S::OnCreateDialog);
  p.Prop("OnSearchException", &S::OnSearchException, &S::OnSearchException);
  p.Prop("UseGlobalOptions", &S::UseGlobalOptions, &S::SetUseGlobalOptions).Default(false);
  p.Prop("Version", &S::Version, &S::SetVersion);
}

namespace {

// One mode for the whole program: setting it through one source changes typing in the others too,
// though only the clients of the source that was called are told.
bool GOverwriteMode = false;
// 1 while the text last copied came from a block selection. PasteFromClipboard resets it when the
// clipboard no longer holds that text.
Byte GClipboardBlock = 0;

bool IsBlank(Char C) { return C == ' ' || C == '\t'; }

String TrimRightBlanks(const String& S) {
  size_t n = S.size();
  while (n > 0 && IsBlank(S[n - 1])) n--;
  return S.substr(0, n);
}

// Digits count too, so that an address may start with one.
bool IsIdentStart(Char C) {
  return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || (C >= '0' && C <= '9') || C == '_';
}

bool IsUrlChar(Char C) {
  return IsIdentStart(C) || C == '-' || C == '.' || C == '/' || C == ':' || C == '=' || C == '?' || C == '@' ||
         C == '~';
}

bool StartsWithText(const String& S, const char* Prefix) {
  String p = Prefix;
  return S.size() >= p.size() && SameText(S.substr(0, p.size()), p);
}

// Web addresses and mail addresses.
bool LooksLikeUrl(const String& S) {
  for (const char* p : {"http://", "https://", "ftp://", "file://", "mailto:", "news:", "www."})
    if (StartsWithText(S, p) && S.size() > std::strlen(p)) return true;
  auto at = S.find('@');
  return at != String::npos && at > 0 && S.find('@', at + 1) == String::npos &&
         S.find('.', at + 2) != String::npos && S.back() != '.';
}

}  // namespace

// ---------------------------------------------------------------------------
// Undo records

namespace {
// Lets Text1 and Text2 return a reference also when the record has no string of its own.
const String EmptyString;
}

const String& TUndoRecord::Text1() const { return Str1 ? *Str1 : EmptyString; }
const String& TUndoRecord::Text2() const { return Str2 ? *Str2 : EmptyString; }
// The record owns its strings through plain pointers. The old one goes before the new one is
// copied, so S must not refer to this record's own text.
void TUndoRecord::SetText1(const String& S) {
  delete Str1;
  Str1 = new String(S);
}
void TUndoRecord::SetText2(const String& S) {
  delete Str2;
  Str2 = new String(S);
}

// The strings must be freed before the base drops the record, because nothing else points to them
// afterwards.
void TUndoList::Delete(Integer Index) {
  TUndoRecord* r = Items(Index);
  delete r->Str1;
  delete r->Str2;
  r->Str1 = r->Str2 = nullptr;
  TRecordList::Delete(Index);
  // Storage halves when less than a quarter is in use.
  if (Capacity() > 256 && Count() < Capacity() / 4) SetCapacity(Capacity() / 2);
}

// Frees the strings of the oldest records, then slides the rest down as plain memory. With 5
// records and First 2, records 2 to 4 become 0 to 2; their string pointers move along and must not
// be freed here.
void TUndoList::DeleteFirst(Integer First) {
  First = std::min(First, Count());
  for (Integer i = 0; i < First; i++) {
    TUndoRecord* r = Items(i);
    delete r->Str1;
    delete r->Str2;
  }
  auto* data = static_cast<Byte*>(Data());
  if (First > 0 && data) {
    std::memmove(data, data + First * RecordSize(), static_cast<size_t>((Count() - First) * RecordSize()));
    SetCount(Count() - First);
  }
}

void TUndoList::Clear() {
  for (Integer i = 0; i < Count(); i++) {
    TUndoRecord* r = Items(i);
    delete r->Str1;
    delete r->Str2;
  }
  TRecordList::Clear();
}

// ---------------------------------------------------------------------------
// dcstring::TPosition

void dcstring::TPosition::Assign(TPersistent* Source) {
  // Copies the coordinates alone. OnChange stays as it is, so a block bound restored from a
  // snapshot keeps its own rule for whether edits move it.
  if (auto* p = dynamic_cast<dcstring::TPosition*>(Source)) {
    X = p->X;
    Y = p->Y;
    return;
  }
  TCollectionItem::Assign(Source);
}

// ---------------------------------------------------------------------------
// TInternalStrings

TInternalStrings::~TInternalStrings() {
  for (TStringItem* i : FItems) delete i;
}

void TInternalStrings::Clear() {
  for (TStringItem* i : FItems) delete i;
  FItems.clear();
}

void TInternalStrings::Delete(Integer Index) {
  if (Index < 0 || Index >= Count()) return;
  delete FItems[static_cast<size_t>(Index)];
  FItems.erase(FItems.begin() + Index);
}

// An index outside 0 to Count is ignored. The store knows nothing of undo, tracked positions or
// clients; the source's methods have to see to those around each call.
void TInternalStrings::Insert(Integer Index, const String& S) {
  if (Index < 0 || Index > Count()) return;
  // Grows by half, and by at least 64 entries, so that loading many lines one by one does not move
  // the pointers each time.
  if (FItems.size() == FItems.capacity())
    FItems.reserve(FItems.capacity() + std::max<size_t>(FItems.capacity() / 2, 64));
  auto* item = new TStringItem;
  item->Text = S;
  FItems.insert(FItems.begin() + Index, item);
}

String TInternalStrings::Raw(Integer Index) const {
  TStringItem* i = Item(Index);
  return i ? i->Text : String();
}

// Answers the text with tabs expanded, unless RawAccess is set. Whoever sets RawAccess must put it
// back, or later readers get columns that do not fit the display.
String TInternalStrings::Get(Integer Index) const {
  TStringItem* i = Item(Index);
  if (!i) return String();
  return RawAccess || !Expander ? i->Text : Expander(i->Text);
}

TObject* TInternalStrings::GetObject(Integer Index) const {
  TStringItem* i = Item(Index);
  return i ? i->Data : nullptr;
}

// The attributes belong to the old text, so they are marked invalid and the line is coloured again
// when next asked for.
void TInternalStrings::Put(Integer Index, const String& S) {
  if (TStringItem* i = Item(Index)) {
    i->Text = S;
    i->InvalidateAttrs();
  }
}

void TInternalStrings::PutObject(Integer Index, TObject* Obj) {
  if (TStringItem* i = Item(Index)) i->Data = Obj;
}

// Joins the stored text, tabs included, with CR LF whatever the output format is set to;
// SaveToStream is where that format counts.
String TInternalStrings::Text() const {
  String s;
  for (TStringItem* i : FItems) {
    s += i->Text;
    s += "\r\n";
  }
  // One trailing line break comes off.
  if (s.size() >= 2 && s.compare(s.size() - 2, 2, "\r\n") == 0) s.resize(s.size() - 2);
  else if (!s.empty() && (s.back() == '\r' || s.back() == '\n')) s.pop_back();
  return s;
}

// ---------------------------------------------------------------------------
// TExternalStrings

String TExternalStrings::Get(Integer Index) const { return FSource->LineText(Index); }
Integer TExternalStrings::GetCount() const { return FSource->FStore->Count(); }
TObject* TExternalStrings::GetObject(Integer Index) const { return FSource->FStore->Objects(Index); }

String TExternalStrings::Text() const { return FSource->FStore->Text(); }

namespace {
// Gives each tab the same number of blanks wherever it stands, unlike ExpandTabs, which fills up
// to the next tab stop. With Spaces 8, "a", a tab and "b" become "a", eight blanks and "b".
String TabsToSpaces(const String& S, Integer Spaces) {
  String out;
  for (Char c : S)
    if (c == '\t') out.append(static_cast<size_t>(Spaces), ' ');
    else out += c;
  return out;
}
}  // namespace

// Changes one line from outside. It runs through LinesUpdate, so caret and selection are kept and
// the undo lists are emptied afterwards.
void TExternalStrings::Put(Integer Index, const String& S) {
  TCustomMemoSource* src = FSource;
  if (Index < 0 || Index >= GetCount()) return;
  String text = src->FOptions.Contains(soUseTabCharacter) ? S : TabsToSpaces(S, src->FSpacesInTab);
  src->LinesUpdate(urPutLine, [&] {
    src->StoreLineText(src->FStore->Item(Index), text);
    src->LinesChanged(Index, Index);
    src->UpdateLongest(Index);
  });
}

void TExternalStrings::PutObject(Integer Index, TObject* Obj) { FSource->FStore->SetObjects(Index, Obj); }

void TExternalStrings::Insert(Integer Index, const String& S) {
  TCustomMemoSource* src = FSource;
  if (Index < 0 || Index > GetCount()) return;
  String text = src->FOptions.Contains(soUseTabCharacter) ? S : TabsToSpaces(S, src->FSpacesInTab);
  // With BulkInsert set, the line goes straight into the store: positions, longest line, change
  // report and undo lists are left alone. Whoever sets it has to bring them up to date when the
  // run is over.
  if (src->BulkInsert) {
    src->FStore->Insert(Index, text);
    return;
  }
  src->LinesUpdate(urInsertLine, [&] {
    src->FStore->Insert(Index, text);
    src->ForEachLivePosition([&](dcstring::TPosition* p) {
      if (p->Y >= Index) p->Y++;
    });
    src->FCaret->Set(0, Index);
    src->LinesChanged(Index, INT_MAX);
    src->UpdateLongest(Index);
  });
}

void TExternalStrings::Delete(Integer Index) {
  TCustomMemoSource* src = FSource;
  if (Index < 0 || Index >= GetCount()) return;
  src->LinesUpdate(urDeleteLine, [&] {
    src->FStore->Delete(Index);
    // Positions below move up one line. Those on the deleted line go to column 0 of the line that
    // takes its place.
    src->ForEachLivePosition([&](dcstring::TPosition* p) {
      if (p->Y > Index) p->Y--;
      else if (p->Y == Index) p->X = 0;
    });
    src->FCaret->Set(0, Index);
    src->LinesChanged(Index, INT_MAX);
    // The deleted line may have been the longest, which just a full recount can tell.
    src->RecomputeLongest();
  });
}

void TExternalStrings::Clear() {
  TCustomMemoSource* src = FSource;
  src->LinesUpdate(urClear, [&] { src->ClearAll(); });
}

// Replaces the whole text. The parts go directly into the store, so tabs stay as they are even
// when soUseTabCharacter is off, which Insert and Put would turn into blanks.
void TExternalStrings::SetText(const String& Value) {
  TCustomMemoSource* src = FSource;
  src->LinesUpdate(urLoad, [&] {
    src->ClearAll();
    TStringList parts;
    parts.SetText(Value);
    for (Integer i = 0; i < parts.Count(); i++) src->FStore->Insert(i, parts[i]);
    src->RecomputeLongest();
  });
}

void TExternalStrings::Assign(TPersistent* Source) {
  if (auto* s = dynamic_cast<TStrings*>(Source)) {
    TCustomMemoSource* src = FSource;
    src->LinesUpdate(urLoad, [&] {
      src->ClearAll();
      for (Integer i = 0; i < s->Count(); i++) {
        src->FStore->Insert(i, s->Strings(i));
        src->FStore->SetObjects(i, s->Objects(i));
      }
      src->RecomputeLongest();
    });
    return;
  }
  TStrings::Assign(Source);
}

// Reads from the stream's current position to its end, not from its beginning.
void TExternalStrings::LoadFromStream(TStream* Stream) {
  Int64 size = Stream->Size() - Stream->Position();
  SetText(Stream->ReadString(static_cast<Integer>(size)));
}

// Writes the stored text with its tabs and puts a break after each line, the last one included.
// Read-only lines are left out when soExcludeReadOnlyLines is set.
void TExternalStrings::SaveToStream(TStream* Stream) {
  TCustomMemoSource* src = FSource;
  const char* brk = src->FOutFormat == ofMac ? "\r" : src->FOutFormat == ofUnix ? "\n" : "\r\n";
  bool exclude = src->FOptions.Contains(soExcludeReadOnlyLines);
  String out;
  for (Integer i = 0; i < src->FStore->Count(); i++) {
    if (exclude && src->IsLineReadOnly(i)) continue;
    out += src->FStore->Raw(i);
    out += brk;
  }
  Stream->WriteString(out);
}

// Ties the string list's own update bracket to the source's, so that a run of changes reaches the
// clients once. Inside it LinesUpdate takes no snapshots, and the caret stays where the last
// change put it.
void TExternalStrings::SetUpdateState(bool Updating) {
  if (Updating) FSource->BeginUpdate(urLoad);
  else FSource->EndUpdate();
}

// ---------------------------------------------------------------------------
// TSelectionStrings

Integer TSelectionStrings::GetCount() const {
  if (!FSource->HasSelection()) return 0;
  Integer from, to;
  FSource->SelectionLineRange(from, to);
  return to - from + 1;
}

// Index 0 is the first selected line, whatever its number in the text. The part comes back as
// stored, with tabs; FindText searches the selection through this list.
String TSelectionStrings::Get(Integer Index) const {
  if (Index < 0 || Index >= GetCount()) return String();
  return FSource->SelectedPart(Index, true);
}

// ---------------------------------------------------------------------------
// TCustomMemoSource: construction and properties

TList* TCustomMemoSource::SourceList() {
  // The list is not deleted, so a source destroyed late in the program's exit can still take
  // itself out of it.
  static TList* list = new TList;
  return list;
}

TCustomMemoSource::TCustomMemoSource(TComponent* AOwner) : TComponent(AOwner) {
  SourceList()->Add(this);
  FUndoList = new TUndoList;
  FRedoList = new TUndoList;
  FSelectedLines = new TSelectionStrings(this);
  FClients = new TNotifierList;
  FStore = new TInternalStrings(this);
  // Tab stops belong to the source, so the store expands tabs by calling back.
  FStore->Expander = [this](const String& S) { return ExpandTabs(S); };
  FLines = new TExternalStrings(this);
  // Points that have to move with the text live in this collection. The caret and the two
  // start-of-update copies are in it too, but ForEachLivePosition passes them over.
  FPositions = new TCollection(dcstring::TPosition::StaticClass());
  FCaret = FPositions->AddItem<dcstring::TPosition>();
  FBlockBegin = FPositions->AddItem<dcstring::TPosition>();
  FBlockEnd = FPositions->AddItem<dcstring::TPosition>();
  // Block bounds follow the edits unless the selection is a block.
  FBlockBegin->OnChange = FBlockEnd->OnChange = [this] { return FSelectionMode != smBlock; };
  FBeginAtStart = FPositions->AddItem<dcstring::TPosition>();
  FEndAtStart = FPositions->AddItem<dcstring::TPosition>();
  FCodeTemplates = new TMemoCodeTemplates(this);
  FBookmarks = new TMemoBookMarkList;
  SetTabStops("9,17");
  SetDelimeters(" ,.;:\"'`~!@#$%^&*()-+=[]{}<>/?\\|");
  FOptions = DefaultStringsOptions;
}

namespace {
TCustomMemoSource* GSearchDialogSource = nullptr;
}

TCustomMemoSource* SearchDialogSource() { return GSearchDialogSource; }

TCustomMemoSource::~TCustomMemoSource() {
  // RunSearchDialog reads this after its modal loop to learn whether the source still exists.
  if (GSearchDialogSource == this) GSearchDialogSource = nullptr;
  SourceList()->Remove(this);
  // Has to come while the store is alive: taking the parser off walks the stored lines.
  SetSyntaxParser(nullptr);
  FClients->SendRemoveNotification(this);
  FClients->Free();
  FSelectedLines->Free();
  FLines->Free();
  FStore->Free();
  FPositions->Free();
  FUndoList->Free();
  FRedoList->Free();
  delete FCodeTemplates;
  delete FBookmarks;
}

// Text read with the component counts as unmodified, and its loading cannot be undone.
void TCustomMemoSource::Loaded() {
  TComponent::Loaded();
  BeginUpdate(urLoaded);
  SetModified(false);
  FCaret->Set(0, 0);
  ClearUndo();
  EndUpdate();
}

void TCustomMemoSource::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FOwnerControl) FOwnerControl = nullptr;
  if (AComponent == FSyntaxParser) {
    FSyntaxParser = nullptr;
    if (!ComponentState().Contains(csDestroying)) InvalidateAttributes();
  }
  // A client that goes away is taken off the list, or the next notification would call into a
  // destroyed object. AddClient asks for this call with FreeNotification.
  FClients->RemoveObject(AComponent);
}

void TCustomMemoSource::SetOwnerControl(TComponent* Value) {
  FOwnerControl = Value;
  if (Value) Value->FreeNotification(this);
}

// Tab characters and smart tabs exclude each other, and the one newly switched on wins: with
// soUseTabCharacter already set, adding soSmartTab removes soUseTabCharacter. Switching
// soBeyondFileEnd off brings a caret below the text back to its end.
void TCustomMemoSource::SetOptions(TStringsOptions Value) {
  if (Value.Contains(soUseTabCharacter) && Value.Contains(soSmartTab)) {
    if (FOptions.Contains(soUseTabCharacter)) Value.Exclude(soUseTabCharacter);
    else Value.Exclude(soSmartTab);
  }
  bool beyondOff = FOptions.Contains(soBeyondFileEnd) && !Value.Contains(soBeyondFileEnd);
  FOptions = Value;
  if (beyondOff && FCaret->Y > std::max(LineCount() - 1, 0)) TextEnd();
}

// The stops must be strictly rising numbers. The list is checked in a local vector first, so a
// wrong value raises an exception and leaves the old stops in force. An empty string changes
// nothing.
void TCustomMemoSource::SetTabStops(const String& Value) {
  if (Value.empty()) return;
  std::vector<Integer> stops;
  TStringList parts;
  parts.SetCommaText(Value);
  for (Integer i = 0; i < parts.Count(); i++) {
    Integer v = StrToInt(Trim(parts[i]));
    if (!stops.empty() && v <= stops.back()) throw Exception("Invalid Tab Rack");
    stops.push_back(v);
  }
  FTabStopList = stops;
  FTabStops = Value;
  // New stops change the width of stored tabs, and attributes are kept per display column, so the
  // lines have to be coloured and measured again.
  if (FOptions.Contains(soUseTabCharacter)) {
    BeginUpdate(urColouringReset);
    InvalidateAttributes();
    LinesChanged(0, INT_MAX);
    EndUpdate();
  }
}

// Characters 0 to 32 are delimiters whatever Value holds, so blanks and tabs part words even with
// an empty list.
void TCustomMemoSource::SetDelimeters(const String& Value) {
  FDelimeters = Value;
  TDCCharSet base;
  for (Integer c = 0; c <= 32; c++) base.Include(static_cast<Char>(c));
  FDelimSet = base;
  FDelimSet.Include(Value);
}

void TCustomMemoSource::SetReadOnly(bool Value) {
  if (Value == FReadOnly) return;
  BeginUpdate(urReadOnly);
  FReadOnly = Value;
  FChangeFlags |= cfReadOnly;
  EndUpdate();
}

void TCustomMemoSource::SetHighlightUrls(bool Value) {
  if (Value == FHighlightUrls) return;
  FHighlightUrls = Value;
  InvalidateAttributes();
}

// A selection of a kind no longer allowed is turned into the allowed one, or dropped for bkNone.
void TCustomMemoSource::SetBlockOption(TBlockOption Value) {
  if (Value == FBlockOption) return;
  FBlockOption = Value;
  Byte mode = FSelectionMode;
  if (Value == bkBlockSel && mode == smStream) mode = smBlock;
  else if (Value == bkStreamSel && mode == smBlock) mode = smStream;
  else if (Value == bkNone) mode = smNone;
  if (mode != FSelectionMode) SetSelectionMode(mode);
}

// Switching off empties both lists: edits made without records would leave the older steps
// pointing at wrong places.
void TCustomMemoSource::SetAllowUndo(bool Value) {
  FAllowUndo = Value;
  if (!Value) ClearUndo();
}

// Negative limits become 0, which TrimUndo takes as no limit.
void TCustomMemoSource::SetUndoLimit(Integer Value) {
  FUndoLimit = std::max(0, Value);
  TrimUndo();
}

// The change notifier and the free notification both come off the old parser, or it would go on
// calling a source that no longer uses it. With the free notification on the new one, Notification
// can clear the pointer when that parser is destroyed.
void TCustomMemoSource::SetSyntaxParser(TSimpleParser* Value) {
  if (Value == FSyntaxParser) return;
  TDCNotifyProc handler(this, &TCustomMemoSource::ParserChanged);
  if (FSyntaxParser) {
    FSyntaxParser->RemoveNotifier(handler);
    FSyntaxParser->RemoveFreeNotification(this);
  }
  FSyntaxParser = Value;
  if (Value) {
    Value->AddNotifier(handler);
    Value->FreeNotification(this);
  }
  // What the old parser stored means nothing to the new one (a kind is no attribute index).
  for (Integer i = 0; i < LineCount(); i++) FStore->Item(i)->Attrs.clear();
  if (!ComponentState().Contains(csDestroying)) InvalidateAttributes();
}

void TCustomMemoSource::ParserChanged(TObject*, NativeInt, NativeInt) { InvalidateAttributes(); }

void TCustomMemoSource::SetSourceName(const String& Value) {
  if (Value == FName) return;
  DoSetSourceName(Value);
}

// The former name stays in FPrevName, so that a client told of the change with cfName can look up
// both.
void TCustomMemoSource::DoSetSourceName(const String& Value) {
  BeginUpdate(urNameChange);
  FPrevName = FName;
  FName = Value;
  FChangeFlags |= cfName;
  EndUpdate();
}

// Narrows the wanted mode to what the block option allows; smNone stays smNone. The event comes
// last and so has the final word.
void TCustomMemoSource::DoGetSelectionType(Byte& Mode) {
  switch (FBlockOption) {
    case bkStreamSel: Mode = Mode == smNone ? smNone : smStream; break;
    case bkBlockSel: Mode = Mode == smNone ? smNone : smBlock; break;
    case bkNone: Mode = smNone; break;
    case bkBoth: break;
  }
  if (OnGetSelectionType) OnGetSelectionType(this, Mode);
}

void TCustomMemoSource::DoGetBackupName(const String& FileName, String& BackupName) {
  BackupName = GetBackupFileName(FileName);
  if (OnGetBackupName) OnGetBackupName(this, FileName, BackupName);
}

void TCustomMemoSource::DoPasteFromClipboard(TStrings* Strings) {
  if (OnPasteFromClipboard) OnPasteFromClipboard(this, Strings);
}

// ---------------------------------------------------------------------------
// Updates

void TCustomMemoSource::BeginUpdate(Integer Reason) {
  // Only the outermost call records the starting state. Nested calls just count, so the first
  // reason holds for the whole change, and the undo records made meanwhile carry it too. Each call
  // needs its EndUpdate, also when an exception passes.
  if (FUpdateDepth == 0) {
    FLineCountAtStart = LineCount();
    FChangeFlags = 0;
    // An empty range: the first min and max in LinesChanged replace both ends.
    FFirstChanged = INT_MAX;
    FLastChanged = -INT_MAX;
    // The first undo record of this update becomes the start of a group, so that one Undo takes
    // back the update as a whole.
    FGroupStart = true;
    FUpdateReason = Reason;
    FModifiedAtStart = FModified;
    FBeginAtStart->Assign(FBlockBegin);
    FEndAtStart->Assign(FBlockEnd);
    FModeAtStart = FSelectionMode;
    FCaretAtStartX = FCaret->X;
    FCaretAtStartY = FCaret->Y;
    FLastRecoloured = -1;
    FMatchAtStart = FMatchRect;
    // An update drops the found match unless FindText sets a new one meanwhile. EndUpdate compares
    // the two to know which lines to repaint.
    FMatchRect = TRect();
  }
  FUpdateDepth++;
}

void TCustomMemoSource::BeginPreservingUpdate(Integer Reason) {
  // The snapshots are tracked positions, so lines inserted or deleted meanwhile shift them like
  // the rest. They are taken before the first update level is opened; a nested call must not
  // replace them.
  if (FUpdateDepth == 0 && !FSnapshotsTaken) {
    FPreservedMode = FSelectionMode;
    FSnapBegin = AddPosition(FBlockBegin->X, FBlockBegin->Y);
    FSnapEnd = AddPosition(FBlockEnd->X, FBlockEnd->Y);
    FSnapCaret = AddPosition(FCaret->X, FCaret->Y);
    FSnapshotsTaken = true;
  }
  BeginUpdate(Reason);
}

void TCustomMemoSource::LinesChanged(Integer First, Integer Last, Word Flags) {
  FChangeFlags |= Flags;
  FFirstChanged = std::min(FFirstChanged, First);
  FLastChanged = std::max(FLastChanged, Last);
}

void TCustomMemoSource::AddSelectionLinesToChanged(Integer BY, Integer EY) {
  if (BY > EY) std::swap(BY, EY);
  FFirstChanged = std::min(FFirstChanged, BY);
  FLastChanged = std::max(FLastChanged, EY);
}

void TCustomMemoSource::EndUpdate() {
  if (FUpdateDepth <= 0) return;
  // Put back while the update is still open, so that the comparisons below see the restored caret
  // and selection and not what the change left behind.
  if (FUpdateDepth == 1 && FSnapshotsTaken) {
    FSnapshotsTaken = false;
    FSelectionMode = FPreservedMode;
    FBlockBegin->Assign(FSnapBegin);
    FBlockEnd->Assign(FSnapEnd);
    FCaret->Assign(FSnapCaret);
    // Keep the restored points inside the text.
    Integer last = std::max(LineCount() - 1, 0);
    for (dcstring::TPosition* p : {FBlockBegin, FBlockEnd, FCaret})
      if (p->Y > last && !FOptions.Contains(soBeyondFileEnd)) p->Y = last;
    FSnapBegin->Free();
    FSnapEnd->Free();
    FSnapCaret->Free();
    FSnapBegin = FSnapEnd = FSnapCaret = nullptr;
  }
  if (--FUpdateDepth > 0) return;

  // FJumping makes a jump to the caret's own place count as a move, so that clients still hear of
  // it.
  if (FCaret->X != FCaretAtStartX || FCaret->Y != FCaretAtStartY || FJumping) FChangeFlags |= cfCaretMoved;
  // An empty selection is no selection.
  if (FSelectionMode == smStream &&
      !(FBlockEnd->Y > FBlockBegin->Y || (FBlockEnd->Y == FBlockBegin->Y && FBlockEnd->X > FBlockBegin->X)))
    FSelectionMode = smNone;
  else if (FSelectionMode == smBlock && (FBlockBegin->Y > FBlockEnd->Y || FBlockBegin->X > FBlockEnd->X))
    FSelectionMode = smNone;
  // A caret move or edit of the user's own makes the redo steps useless, as they start from the
  // place the last undo left. While Undo runs, FUndoing keeps them.
  if ((FChangeFlags & (cfCaretMoved | cfTextChanged)) && !FUndoing) FRedoList->Clear();

  bool boundsSame = *FBlockBegin == *FBeginAtStart && *FBlockEnd == *FEndAtStart;
  if (FSelectionMode == FModeAtStart && FSelectionMode == smNone) {
  } else if (FSelectionMode == FModeAtStart && boundsSame) {
    // Moving the caret drops an unchanged selection. Commands that select and move raise
    // FKeepSelection against this: SelectAll run twice sets equal bounds the second time, and if
    // the caret moved in between, the selection would vanish here.
    if (!FOptions.Contains(soPersistentBlocks) && (FChangeFlags & cfCaretMoved) && FKeepSelection == 0) {
      FSelectionMode = smNone;
      AddSelectionLinesToChanged(FBlockBegin->Y, FBlockEnd->Y);
      FChangeFlags |= cfSelection;
    }
  } else {
    if (FSelectionMode == FModeAtStart) {
      if (!(*FBlockBegin == *FBeginAtStart)) AddSelectionLinesToChanged(FBeginAtStart->Y, FBlockBegin->Y);
      if (!(*FBlockEnd == *FEndAtStart)) AddSelectionLinesToChanged(FEndAtStart->Y, FBlockEnd->Y);
    } else {
      if (FModeAtStart != smNone) AddSelectionLinesToChanged(FBeginAtStart->Y, FEndAtStart->Y);
      if (FSelectionMode != smNone) AddSelectionLinesToChanged(FBlockBegin->Y, FBlockEnd->Y);
    }
    FChangeFlags |= cfSelection;
  }
  if (!(FMatchRect == FMatchAtStart)) {
    for (const TRect* r : {&FMatchAtStart, &FMatchRect})
      if (!(*r == TRect())) AddSelectionLinesToChanged(r->Top, std::max(r->Top, r->Bottom));
    FChangeFlags |= cfSelection;
  }
  if (LineCount() != FLineCountAtStart) FChangeFlags |= cfLineCount;
  if (FChangeFlags & cfTextChanged) {
    FModified = true;
    FFirstStale = std::min(FFirstStale, std::max(FFirstChanged, 0));
    DoModify();
  }
  if (FChangeFlags & cfColouringReset) {
    FFirstStale = 0;
    FFirstChanged = 0;
    FLastChanged = INT_MAX;
  }
  if (FModified != FModifiedAtStart) FChangeFlags |= cfModified;
  // The depth is already 0 here, so a client may begin an update of its own while being told. An
  // update that left no flag stays silent.
  if (FChangeFlags) NotifyClients(FFirstChanged, FLastChanged);
}

// Runs a change made from outside through the string list. Undo steps hold relative moves and
// counts, which no longer fit text changed without records, so both lists are emptied. On an
// exception the update is closed first, or the depth would stay raised and clients would hear
// nothing more.
void TCustomMemoSource::LinesUpdate(Integer Reason, const std::function<void()>& Change) {
  BeginPreservingUpdate(Reason);
  try {
    Change();
    FChangeFlags |= cfTextChanged;
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
  ClearUndo();
}

// Leaves no line at all, not one empty line; InsertText and BreakLine add the first line when they
// need it. There is no undo step, so callers run it inside LinesUpdate.
void TCustomMemoSource::ClearAll() {
  Integer n = LineCount();
  FStore->Clear();
  ForEachLivePosition([](dcstring::TPosition* p) { p->Set(0, 0); });
  FCaret->Set(0, 0);
  FSelectionMode = smNone;
  // The snapshots follow the new, empty state.
  if (FSnapshotsTaken) {
    FSnapBegin->Set(0, 0);
    FSnapEnd->Set(0, 0);
    FSnapCaret->Set(0, 0);
    FPreservedMode = smNone;
  }
  FFirstStale = 0;
  FLongestLength = FLongestLine = 0;
  FBookmarks->ClearRecords();
  LinesChanged(0, std::max(n, 1) == 0 ? 0 : INT_MAX, cfTextChanged | cfLineState);
}

// ---------------------------------------------------------------------------
// Clients

void TCustomMemoSource::AddClient(bool Notify, const TMemoSourceNotify& Method) {
  // The client is added while the update is open, so it receives the closing notification for the
  // whole text, as do the clients already there.
  if (Notify) BeginUpdate(urClientAttached);
  FClients->Add(Method);
  if (auto* c = dynamic_cast<TComponent*>(Method.Data())) c->FreeNotification(this);
  if (Notify) {
    LinesChanged(0, INT_MAX, cfClientAttached);
    EndUpdate();
  }
}

void TCustomMemoSource::RemoveClient(const TMemoSourceNotify& Method) { FClients->Remove(Method); }

void TCustomMemoSource::NotifyClients(Integer FirstLine, Integer LastLine) {
  FClients->Notify(this, FirstLine, LastLine);
}

// ---------------------------------------------------------------------------
// Lines

String TCustomMemoSource::LineText(Integer Line) const {
  // Columns of caret, selection and attributes index into this expanded text. A line that does not
  // exist gives an empty string, which lets callers ask beyond the end of the text.
  TStringItem* i = FStore->Item(Line);
  return i ? ExpandTabs(i->Text) : String();
}

bool TCustomMemoSource::IsLineReadOnly(Integer Line) const {
  TStringItem* i = FStore->Item(Line);
  return i && (i->Flags & lfReadOnly);
}

void TCustomMemoSource::SetLineReadOnly(Integer Line, bool Value) {
  if (TStringItem* i = FStore->Item(Line)) {
    if (Value) i->Flags |= lfReadOnly;
    else i->Flags &= ~lfReadOnly;
  }
}

// The range check keeps the shift defined and answers false for a bit outside 0 to 15.
bool TCustomMemoSource::HasLineFlag(Integer Line, Integer Bit) const {
  TStringItem* i = FStore->Item(Line);
  return i && Bit >= 0 && Bit < 16 && (i->LineFlags & (1u << Bit));
}

Byte TCustomMemoSource::GetLineStyle(Integer Line) const {
  TStringItem* i = FStore->Item(Line);
  return i ? i->LineStyle : 0;
}

void TCustomMemoSource::SetLineStyle(Integer Line, Byte Style) {
  TStringItem* i = FStore->Item(Line);
  if (!i || i->LineStyle == Style) return;
  BeginUpdate(urLineStyle);
  i->LineStyle = Style;
  LinesChanged(Line, Line, cfLineState);
  EndUpdate();
}

// The number is kept plus one, so that 0 means no marked line. An earlier mark keeps its style
// here; ClearMarkedLine has to run first to move the mark.
void TCustomMemoSource::SetMarkedLine(Integer Line, Byte Style) {
  if (!FStore->Item(Line)) return;
  SetLineStyle(Line, Style);
  FMarkedLine = Line + 1;
}

void TCustomMemoSource::ClearMarkedLine() {
  if (FMarkedLine > 0) SetLineStyle(FMarkedLine - 1, 0);
  FMarkedLine = 0;
}

// Attributes hold one byte for each display column, so their length follows the expanded text, not
// the stored one. Callers that rearrange attributes set them before this call, which then cuts or
// pads them. Empty attributes stay empty.
void TCustomMemoSource::StoreLineText(TStringItem* Item, const String& Raw) {
  Item->Text = Raw;
  Item->InvalidateAttrs();
  size_t len = ExpandTabs(Raw).size();
  if (Item->Attrs.size() != len && !Item->Attrs.empty()) Item->Attrs.resize(len, '\0');
}

// ---------------------------------------------------------------------------
// Tabs

Integer TCustomMemoSource::TabStop(Integer Index) const {
  // Index is 1-based. Beyond the list the stops go on at the distance of the last two: for "9,17"
  // stop 3 is 17 + 8 = 25. With a single stop that stop is the distance, with none it is 8.
  Integer n = static_cast<Integer>(FTabStopList.size());
  if (Index >= 1 && Index <= n) return FTabStopList[static_cast<size_t>(Index - 1)];
  Integer last = n ? FTabStopList.back() : 0;
  Integer step = n >= 2 ? FTabStopList[n - 1] - FTabStopList[n - 2] : n == 1 ? FTabStopList[0] : 8;
  if (step <= 0) step = 8;
  return last + (Index - n) * step;
}

// Answers the first stop strictly right of Column, so a tab is at least one column wide. For
// "9,17" column 1 gives 9, column 17 gives 25 and column 30 gives 17 + (13 / 8 + 1) * 8 = 33.
Integer TCustomMemoSource::NextTabStop(Integer Column) const {
  for (Integer v : FTabStopList)
    if (v > Column) return v;
  Integer n = static_cast<Integer>(FTabStopList.size());
  Integer last = TabStop(n);
  Integer step = TabStop(n + 1) - last;
  if (step <= 0) return Column + 1;
  return last + ((Column - last) / step + 1) * step;
}

// The largest stop left of Column, or 0: for "9,17" column 17 gives 9 and column 9 gives 0. The
// second condition ends the loop should the stops not rise.
Integer TCustomMemoSource::PrevTabStop(Integer Column) const {
  Integer prev = 0;
  for (Integer i = 1;; i++) {
    Integer s = TabStop(i);
    if (s >= Column || (s <= prev && i > 1)) return prev;
    prev = s;
  }
}

// A tab's width depends on the column reached so far. With stops "9,17", "a", a tab and "b" become
// "a", eight blanks and "b" in column 9.
String TCustomMemoSource::ExpandTabs(const String& Raw) const {
  if (Raw.find('\t') == String::npos) return Raw;
  String out;
  out.reserve(Raw.size() + 16);
  for (Char c : Raw) {
    if (c == '\t') {
      Integer col = static_cast<Integer>(out.size());
      out.append(static_cast<size_t>(NextTabStop(col) - col), ' ');
    } else {
      out += c;
    }
  }
  return out;
}

Integer TCustomMemoSource::DisplayToRaw(const String& Raw, Integer Column, Integer* TabStart) const {
  // Turns a display column into an index of the stored text. For "a", a tab and "b" with a stop at
  // 9, column 1 gives 1, column 5 also gives 1 with TabStart 1, and column 9 gives 2. Past the end
  // each column counts as one: column 12 gives 5 although the size is 3, so callers clamp before
  // they cut the string.
  if (TabStart) *TabStart = -1;
  Integer col = 0;
  for (Integer i = 0; i < static_cast<Integer>(Raw.size()); i++) {
    if (col >= Column) return i;
    Integer w = Raw[i] == '\t' ? NextTabStop(col) - col : 1;
    if (Column < col + w) {
      // Inside a tab's span, after its first cell.
      if (TabStart) *TabStart = col;
      return i;
    }
    col += w;
  }
  return static_cast<Integer>(Raw.size()) + (Column - col);
}

// The way back from DisplayToRaw: index 2 of "a", a tab and "b" gives column 9. An index past the
// end adds one column for each missing character.
Integer TCustomMemoSource::RawToDisplay(const String& Raw, Integer Pos) const {
  Integer col = 0;
  for (Integer i = 0; i < Pos; i++) {
    if (i < static_cast<Integer>(Raw.size()) && Raw[i] == '\t') col = NextTabStop(col);
    else col++;
  }
  return col;
}

// ---------------------------------------------------------------------------
// Positions

template <class F>
void TCustomMemoSource::ForEachLivePosition(F f) {
  // The primitives move the caret themselves, and the start-of-update copies must keep the old
  // state, so these three are left out. A position whose OnChange answers false stays put too, as
  // the bounds of a block selection do.
  for (Integer i = 0; i < FPositions->Count(); i++) {
    auto* p = static_cast<dcstring::TPosition*>(FPositions->Items(i));
    if (p == FCaret || p == FBeginAtStart || p == FEndAtStart) continue;
    if (p->OnChange && !p->OnChange()) continue;
    f(p);
  }
}

// The position follows the edits from now on; whoever adds it must free it when done.
dcstring::TPosition* TCustomMemoSource::AddPosition(Integer X, Integer Y) {
  auto* p = FPositions->AddItem<dcstring::TPosition>();
  p->Set(X, Y);
  return p;
}

// Count is in display columns. A position exactly at the caret stays, so text inserted at the
// start of a selection becomes part of it.
void TCustomMemoSource::TrackInsert(Integer Count) {
  Integer x = FCaret->X, y = FCaret->Y;
  ForEachLivePosition([&](dcstring::TPosition* p) {
    if (p->Y == y && p->X > x) p->X += Count;
  });
}

// Positions inside the deleted stretch fall back to the caret: with the caret at 5 and Count 3,
// column 7 becomes 5 and column 10 becomes 7.
void TCustomMemoSource::TrackDelete(Integer Count) {
  Integer x = FCaret->X, y = FCaret->Y;
  ForEachLivePosition([&](dcstring::TPosition* p) {
    if (p->Y == y && p->X > x) p->X = std::max(x, p->X - Count);
  });
}

// Must run while the caret still stands at the break. With the break at column 10, a position at
// column 12 goes to column 2 of the next line.
void TCustomMemoSource::TrackBreak() {
  Integer x = FCaret->X, y = FCaret->Y;
  ForEachLivePosition([&](dcstring::TPosition* p) {
    if (p->Y == y && p->X >= x) p->Set(std::max(0, p->X - x), y + 1);
    else if (p->Y > y) p->Y++;
  });
}

// Undoes TrackBreak: the caret's column is where the lower line was attached, so its column 2
// becomes 12 for a caret at 10.
void TCustomMemoSource::TrackJoin() {
  Integer x = FCaret->X, y = FCaret->Y;
  ForEachLivePosition([&](dcstring::TPosition* p) {
    if (p->Y == y + 1) p->Set(p->X + x, y);
    else if (p->Y == y && p->X > x) p->X = x;
    else if (p->Y > y + 1) p->Y--;
  });
}

// Goes through MoveCaret, so the move gets its undo step and the limits set by the options.
// FAbsolutePositioning keeps CaretHook out, which is meant for relative moves, and is restored on
// an exception too.
void TCustomMemoSource::SetCaret(Integer Column, Integer Line) {
  bool was = FAbsolutePositioning;
  FAbsolutePositioning = true;
  try {
    MoveCaret(Line - FCaret->Y, Column - FCaret->X);
  } catch (...) {
    FAbsolutePositioning = was;
    throw;
  }
  FAbsolutePositioning = was;
}

// Only sets the fields. The caller must have an update open, or no client learns of the new
// selection.
void TCustomMemoSource::SetSelectionBounds(Byte Mode, Integer BX, Integer BY, Integer EX, Integer EY) {
  FBlockBegin->Set(std::max(0, BX), std::max(0, BY));
  FBlockEnd->Set(std::max(0, EX), std::max(0, EY));
  FSelectionMode = Mode;
}

void TCustomMemoSource::SetBlock(Integer BeginX, Integer BeginY, Integer EndX, Integer EndY) {
  BeginUpdate(urSetBlock);
  FBlockBegin->Set(std::max(0, BeginX), std::max(0, BeginY));
  FBlockEnd->Set(std::max(0, EndX), std::max(0, EndY));
  StartSelectionIfNone();
  EndUpdate();
}

// An existing selection keeps its mode; a new one starts as a stream unless the block option or
// the event decides otherwise.
void TCustomMemoSource::StartSelectionIfNone() {
  if (FSelectionMode != smNone) return;
  Byte mode = smStream;
  DoGetSelectionType(mode);
  FSelectionMode = mode;
}

bool TCustomMemoSource::HasSelection() const {
  // A stream ends before its end column, so equal points are empty. A block includes its end
  // column, so equal corners are one column wide.
  if (FSelectionMode == smStream)
    return FBlockEnd->Y > FBlockBegin->Y || (FBlockEnd->Y == FBlockBegin->Y && FBlockEnd->X > FBlockBegin->X);
  if (FSelectionMode == smBlock) return FBlockBegin->Y <= FBlockEnd->Y && FBlockBegin->X <= FBlockEnd->X;
  return false;
}

void TCustomMemoSource::NormalizedSelection(Integer& BX, Integer& BY, Integer& EX, Integer& EY) const {
  BX = FBlockBegin->X;
  BY = FBlockBegin->Y;
  EX = FBlockEnd->X;
  EY = FBlockEnd->Y;
  if (FSelectionMode == smBlock) {
    OrderPair(BX, EX);
    OrderPair(BY, EY);
  } else if (BY > EY || (BY == EY && BX > EX)) {
    std::swap(BX, EX);
    std::swap(BY, EY);
  }
}

void TCustomMemoSource::SelectionLineRange(Integer& From, Integer& To) const {
  Integer bx, by, ex, ey;
  NormalizedSelection(bx, by, ex, ey);
  From = by;
  To = ey;
}

// Answers a half-open range: a block's inclusive end column gets one added, and INT_MAX stands for
// a line selected to its end. A line outside the selection gives 0 and 0.
void TCustomMemoSource::GetSelectionOnLine(Integer Line, Integer& FromColumn, Integer& ToColumn) const {
  FromColumn = ToColumn = 0;
  if (!HasSelection()) return;
  Integer bx, by, ex, ey;
  NormalizedSelection(bx, by, ex, ey);
  if (Line < by || Line > ey) return;
  if (FSelectionMode == smBlock) {
    FromColumn = bx;
    ToColumn = ex + 1;
  } else if (by == ey) {
    FromColumn = bx;
    ToColumn = ex;
  } else if (Line == by) {
    FromColumn = bx;
    ToColumn = INT_MAX;
  } else if (Line == ey) {
    ToColumn = ex;
  } else {
    ToColumn = INT_MAX;
  }
}

bool TCustomMemoSource::IsPointInSelection(Integer Column, Integer Line) const {
  Integer from, to;
  GetSelectionOnLine(Line, from, to);
  return from <= Column && Column < to;
}

// A match one line high may carry its bottom as its top.
bool TCustomMemoSource::IsPointInMatch(Integer Column, Integer Line) const {
  const TRect& r = FMatchRect;
  if (r == TRect()) return false;
  Integer bottom = r.Bottom > r.Top ? r.Bottom : r.Top + 1;
  return Line >= r.Top && Line < bottom && Column >= r.Left && Column < r.Right;
}

String TCustomMemoSource::SelectedPart(Integer Index, bool Raw) const {
  Integer bx, by, ex, ey;
  NormalizedSelection(bx, by, ex, ey);
  Integer line = by + Index;
  String raw = RawLine(line);
  Integer from, to;
  GetSelectionOnLine(line, from, to);
  // An edge inside a tab falls on the tab itself, so a selection that starts there takes the whole
  // tab and one that ends there leaves it out.
  Integer rf = DisplayToRaw(raw, from), rt = to == INT_MAX ? static_cast<Integer>(raw.size()) : DisplayToRaw(raw, to);
  rf = std::min(rf, static_cast<Integer>(raw.size()));
  rt = std::min(std::max(rt, rf), static_cast<Integer>(raw.size()));
  String part = raw.substr(static_cast<size_t>(rf), static_cast<size_t>(rt - rf));
  if (!Raw) part = ExpandTabs(part);
  // A block's lines are as wide as the block.
  if (FSelectionMode == smBlock) {
    // For a block over columns 3 to 8 the line "abcde" gives "de" and four blanks, which keeps the
    // columns straight when the block is inserted elsewhere.
    Integer width = ex - bx + 1;
    Integer have = RawToDisplay(part, static_cast<Integer>(part.size()));
    if (have < width) part.append(static_cast<size_t>(width - have), ' ');
  }
  return part;
}

// ---------------------------------------------------------------------------
// Longest line

void TCustomMemoSource::TrackLongestLine(bool Enable) {
  if (Enable) FTrackLongest = true;
  RecomputeLongest();
}

void TCustomMemoSource::RecomputeLongest() {
  if (!FTrackLongest) return;
  FLongestLength = FLongestLine = 0;
  for (Integer i = 0; i < LineCount(); i++) UpdateLongest(i);
}

// Cheap for most edits. Only when the longest line itself got shorter do the other lines have to
// be measured again to find its successor.
void TCustomMemoSource::UpdateLongest(Integer Line) {
  if (!FTrackLongest) return;
  Integer len = LineLength(Line);
  if (len > FLongestLength) {
    FLongestLength = len;
    FLongestLine = Line;
  } else if (Line == FLongestLine && len < FLongestLength) {
    FLongestLength = 0;
    for (Integer i = 0; i < LineCount(); i++) {
      Integer l = LineLength(i);
      if (l > FLongestLength) {
        FLongestLength = l;
        FLongestLine = i;
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Colouring

bool TCustomMemoSource::IsColoured() const { return FSyntaxParser != nullptr; }

void TCustomMemoSource::RecordUrlMarking(Integer Line, const String& Before, const String& After) {
  // Only edits record it: colouring for a paint happens outside any update.
  if (FUpdateDepth == 0 || FUndoing || FRestoringAttrs || Before == After) return;
  // Cuts the equal start and end off, so the step keeps just the bytes that changed: when four
  // bytes differ in the middle two, the old two are stored with column 1.
  size_t from = 0, to = std::min(Before.size(), After.size());
  while (from < to && Before[from] == After[from]) from++;
  while (to > from && Before[to - 1] == After[to - 1]) to--;
  if (TUndoRecord* r = AddUndoStep(uaReplaceAttrs)) {
    r->Value1 = Line;
    r->Value2 = static_cast<Integer>(from);
    r->SetText2(Before.substr(from, to - from));
  }
}

// Lays the address attribute over what the parser gave. Attributes must be one byte per display
// column; with another length the line is left alone.
void TCustomMemoSource::MarkUrls(TStringItem* Item, Integer Line) {
  String text = LineText(Line);
  if (Item->Attrs.size() != text.size()) return;
  size_t i = 0;
  while (i < text.size()) {
    if (!IsIdentStart(text[i])) {
      i++;
      continue;
    }
    size_t j = i;
    while (j < text.size() && IsUrlChar(text[j])) j++;
    if (LooksLikeUrl(text.substr(i, j - i))) std::fill(Item->Attrs.begin() + i, Item->Attrs.begin() + j, tokUrl);
    i = j;
  }
}

// Colours a run of lines and answers the last one whose end state changed, or -1. The state a line
// ends in is where the next one starts, so the lines before FromLine have to be coloured already.
Integer TCustomMemoSource::ParseLines(Integer FromLine, Integer ToLine, bool Force) {
  FromLine = std::max(FromLine, 0);
  ToLine = std::min(ToLine, LineCount() - 1);
  if (FromLine > ToLine) return -1;
  Integer last = -1;
  if (!FSyntaxParser) {
    if (!FHighlightUrls && !Force) return -1;
    for (Integer i = FromLine; i <= ToLine; i++) {
      TStringItem* item = FStore->Item(i);
      // Without a parser no state passes between lines, so a valid line needs no further test.
      if (item->Flags & lfAttrsValid) continue;
      if (FHighlightUrls) {
        item->Attrs.assign(LineText(i).size(), '\0');
        MarkUrls(item, i);
      } else {
        item->Attrs.clear();
      }
      item->Flags |= lfAttrsValid;
      if (LineAttrHook) LineAttrHook(i, item);
    }
  } else {
    Integer state = FromLine == 0 ? 0 : FStore->Item(FromLine - 1)->EndState;
    for (Integer i = FromLine; i <= ToLine; i++) {
      TStringItem* item = FStore->Item(i);
      // A valid line that starts in the same state as before would come out the same, so its
      // stored end state is passed on. This is what stops the work soon after a small edit.
      if ((item->Flags & lfAttrsValid) && item->StartState == state) {
        state = item->EndState;
        continue;
      }
      String text = LineText(i);
      // A parser that keeps attributes (the formatted text's) starts from the stored ones.
      String attrs = FSyntaxParser->GetOption() ? item->Attrs : String();
      // The parser is told the line's number before it sees the text, and the attributes are set
      // up before ColorString fills them.
      FSyntaxParser->SetParserIndex(i);
      FSyntaxParser->InitLineAttrs(text, attrs);
      item->StartState = state;
      Integer end = FSyntaxParser->ColorString(text, state, attrs);
      item->Attrs = attrs;
      item->Flags |= lfAttrsValid;
      if (FHighlightUrls) {
        MarkUrls(item, i);
        RecordUrlMarking(i, attrs, item->Attrs);
      }
      if (end != item->EndState) {
        item->EndState = end;
        last = i;
      }
      state = end;
      if (LineAttrHook) LineAttrHook(i, item);
    }
  }
  if (FromLine <= FFirstStale) FFirstStale = std::max(FFirstStale, ToLine + 1);
  if (last >= 0) FLastRecoloured = last;
  return last;
}

void TCustomMemoSource::EnsureColoured(Integer Line, bool Force) {
  TStringItem* item = FStore->Item(Line);
  if (!item) return;
  // States chain from line to line, so a line further down needs the stale ones before it. A
  // hundred lines more are done at once, which spares a new run for each line while scrolling.
  if (Line >= FFirstStale) ParseLines(FFirstStale, Line + 100, Force);
  else if (!(item->Flags & lfAttrsValid)) ParseLines(Line, Line, Force);
}

String TCustomMemoSource::GetLineAttributes(Integer Line) {
  EnsureColoured(Line);
  TStringItem* item = FStore->Item(Line);
  return item ? item->Attrs : String();
}

String TCustomMemoSource::GetAttrLine(Integer Line, String& Attrs) {
  Attrs = GetLineAttributes(Line);
  return LineText(Line);
}

// The attribute of the character left of Column, or of the first one at column 0; new text takes
// it over. AttributeToExtend overrides it while a replacement runs. The cast keeps codes above 127
// from turning negative.
Integer TCustomMemoSource::AttributeAt(Integer Column, Integer Line) {
  if (AttributeToExtend >= 0) return AttributeToExtend;
  String attrs = GetLineAttributes(Line);
  if (attrs.empty()) return 0;
  size_t i = Column <= 0 ? 0 : std::min(static_cast<size_t>(Column - 1), attrs.size() - 1);
  return static_cast<unsigned char>(attrs[i]);
}

void TCustomMemoSource::ReplaceLineAttributes(Integer Line, Integer Column, const String& Bytes) {
  TStringItem* item = FStore->Item(Line);
  if (!item || Column < 0 || Bytes.empty()) return;
  BeginUpdate(urAttributes);
  String& attrs = item->Attrs;
  size_t from = static_cast<size_t>(Column), to = from + Bytes.size();
  if (attrs.size() < to) attrs.resize(to, '\0');
  // Equal bytes leave no undo step and no change report. Otherwise the old bytes must be recorded
  // before they are overwritten, since they are all that Undo has to put back.
  if (attrs.compare(from, Bytes.size(), Bytes) != 0) {
    if (TUndoRecord* r = AddUndoStep(uaReplaceAttrs)) {
      r->Value1 = Line;
      r->Value2 = Column;
      r->SetText2(attrs.substr(from, Bytes.size()));
    }
    std::copy(Bytes.begin(), Bytes.end(), attrs.begin() + static_cast<std::ptrdiff_t>(from));
    LinesChanged(Line, Line);
    // Measured again, and cut to the line's length by the parser.
    ReparseLine(Line);
  }
  EndUpdate();
}

// Colours one line at once after an edit. If it now ends in another state, as when a comment is
// opened, the lines below may look different, so the reported range runs to the end of the text;
// they are coloured when next asked for.
void TCustomMemoSource::ReparseLine(Integer Line) {
  TStringItem* item = FStore->Item(Line);
  if (!item) return;
  item->Flags &= ~lfAttrsValid;
  Integer before = item->EndState;
  ParseLines(Line, Line, false);
  if (item->EndState != before) LinesChanged(Line, INT_MAX, 0);
}

void TCustomMemoSource::InvalidateAttributes() {
  if (ComponentState().Contains(csDestroying)) return;
  BeginUpdate(urColouringReset);
  bool coloured = IsColoured();
  for (Integer i = 0; i < LineCount(); i++) {
    TStringItem* item = FStore->Item(i);
    item->InvalidateAttrs();
    // Nothing would overwrite the old bytes without a parser, so they are removed.
    if (!coloured) item->Attrs.clear();
  }
  FChangeFlags |= cfColouringReset;
  RecomputeLongest();
  EndUpdate();
}

// Shows tabs and blanks as visible symbols. The line stays as wide as LineText, so columns still
// fit.
String TCustomMemoSource::GetDisplayLine(Integer Line, bool Special, Char TabSymbol, Char SpaceSymbol) const {
  if (!Special || (TabSymbol == 0 && SpaceSymbol == 0)) return LineText(Line);
  String raw = RawLine(Line), out;
  for (Char c : raw) {
    if (c == '\t') {
      Integer col = static_cast<Integer>(out.size());
      Integer w = NextTabStop(col) - col;
      String span(static_cast<size_t>(w), ' ');
      // The symbol sits near the middle of the tab: cell 3 of a tab eight wide, cell 0 of a tab
      // one wide.
      if (TabSymbol) span[static_cast<size_t>(std::max(w / 2 - 1, 0))] = TabSymbol;
      out += span;
    } else if (c == ' ' && SpaceSymbol) {
      out += SpaceSymbol;
    } else {
      out += c;
    }
  }
  return out;
}

// ---------------------------------------------------------------------------
// Words

String TCustomMemoSource::GetWordAt(Integer Column, Integer Line) const {
  String text = LineText(Line);
  Integer n = static_cast<Integer>(text.size());
  Integer c = std::min(Column, n);
  // On a delimiter there is no word; at the line end the word before counts.
  if (c < n && IsDelimiter(text[c])) return String();
  Integer from = c, to = c;
  while (from > 0 && !IsDelimiter(text[from - 1])) from--;
  while (to < n && !IsDelimiter(text[to])) to++;
  return text.substr(static_cast<size_t>(from), static_cast<size_t>(to - from));
}

Integer TCustomMemoSource::FirstNonBlankColumn(Integer Line) const {
  String text = LineText(Line);
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) i++;
  return static_cast<Integer>(i);
}

// A line below the text counts as blank too, since its text is empty; NewLine relies on this when
// it looks at the next line.
bool TCustomMemoSource::IsBlankLine(Integer Line) const {
  String text = LineText(Line);
  return FirstNonBlankColumn(Line) >= static_cast<Integer>(text.size());
}

// ---------------------------------------------------------------------------
// Primitive edits

void TCustomMemoSource::MoveCaret(Integer LineDelta, Integer ColDelta) {
  if (LineDelta != 0 && !FNoTrimming) {
    // Trailing blanks of the line being left go (no undo step). Tabs stay:
    // undo pads with blanks, so a dropped tab would come back as blanks.
    if (TStringItem* item = FStore->Item(FCaret->Y)) {
      String trimmed = item->Text;
      while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
      if (trimmed.size() != item->Text.size()) {
        StoreLineText(item, trimmed);
        FFirstChanged = std::min(FFirstChanged, FCaret->Y);
        FLastChanged = std::max(FLastChanged, FCaret->Y);
      }
    }
  }
  // The hook sees relative moves only. SetCaret and Undo set FAbsolutePositioning, because their
  // target is already final.
  if (!FAbsolutePositioning && CaretHook) CaretHook(LineDelta, ColDelta);
  Integer y = std::max(0, FCaret->Y + LineDelta);
  Integer x = std::max(0, FCaret->X + ColDelta);
  if (!FOptions.Contains(soBeyondFileEnd)) y = std::min(y, std::max(LineCount() - 1, 0));
  // Undo and redo return to where each edit happened, also past a line end
  // whose trailing blanks went meanwhile.
  if (FOptions.Contains(soLimitEOL) && !FUndoing) x = std::min(x, LineLength(y));
  if (FOptions.Contains(soCursorAlwaysOnTabs) && !FUndoing) {
    String raw = RawLine(y);
    Integer tabStart;
    Integer pos = DisplayToRaw(raw, x, &tabStart);
    if (tabStart >= 0) {
      Integer end = NextTabStop(tabStart);
      (void)pos;
      // A caret inside a tab goes to the nearer edge, and to the left one at equal distance. For a
      // tab from column 1 to 9, column 4 becomes 1 and column 6 becomes 9.
      x = x - tabStart <= end - x ? tabStart : end;
    }
  }
  // The step records the distance really moved after the limits, not the one asked for; otherwise
  // undo would land somewhere else.
  Integer dl = y - FCaret->Y, dc = x - FCaret->X;
  if (dl == 0 && dc == 0 && !FJumping) return;
  BeginUpdate(urCaretMove);
  if (TUndoRecord* r = AddUndoStep(uaMove)) {
    r->Value1 = dl;
    r->Value2 = dc;
  }
  FCaret->Set(x, y);
  EndUpdate();
}

// Splits the line at the caret. The caret stays on the upper line, and callers such as NewLine
// move it down themselves; OpenLine relies on it staying.
void TCustomMemoSource::BreakLine() {
  if (GetReadOnly()) return;
  if (LineCount() == 0) FStore->Insert(0, String());
  Integer y = FCaret->Y, x = FCaret->X;
  TStringItem* item = FStore->Item(y);
  if (!item || (item->Flags & lfReadOnly)) return;
  String raw = item->Text;
  Integer tabStart;
  // A caret beyond the line's end breaks at the end, so the new line is empty.
  Integer p = std::min(DisplayToRaw(raw, x, &tabStart), static_cast<Integer>(raw.size()));
  if (tabStart >= 0 && tabStart < x) {
    // Inside a tab's span the line breaks before the tab. Done from the tab's
    // start, so that undo joins there and leaves no blanks before the tab.
    BeginUpdate(urBreakLine);
    BeginCompound();
    MoveCaret(0, tabStart - x);
    BreakLine();
    MoveCaret(0, x - FCaret->X);
    EndCompound();
    EndUpdate();
    return;
  }
  BeginUpdate(urBreakLine);
  String left = raw.substr(0, static_cast<size_t>(p)), rest = raw.substr(static_cast<size_t>(p));
  String attrs = item->Attrs;
  Integer dp = std::min(RawToDisplay(raw, p), static_cast<Integer>(attrs.size()));
  // The store holds pointers, so item stays good although lines shift around it.
  FStore->Insert(y + 1, rest);
  TStringItem* next = FStore->Item(y + 1);
  if (!attrs.empty()) next->Attrs = attrs.substr(static_cast<size_t>(dp));
  StoreLineText(next, rest);
  // At column 0 the whole text moves down, so its object, style and flags go with it and the upper
  // line starts as a new one.
  if (x == 0) {
    next->Data = item->Data;
    next->LineStyle = item->LineStyle;
    next->LineFlags = item->LineFlags;
    item->Data = nullptr;
    item->LineStyle = 0;
    item->LineFlags = 0;
  }
  if (!attrs.empty()) item->Attrs = attrs.substr(0, static_cast<size_t>(dp));
  StoreLineText(item, left);
  AddUndoStep(uaBreakLine);
  TrackBreak();
  ShiftBookmarksOnBreak(x, y);
  LinesChanged(y, INT_MAX);
  // Blanks left behind before the caret go.
  String trimmed = TrimRightBlanks(left);
  // For "ab", two blanks and the break at column 4, columns 2 to 4 are deleted as an undoable step
  // and the caret goes back to 4. While undoing this must not happen, as the blanks have steps of
  // their own.
  if (!FUndoing && trimmed.size() < left.size()) {
    Integer from = RawToDisplay(left, static_cast<Integer>(trimmed.size()));
    Integer to = std::min(x, RawToDisplay(left, static_cast<Integer>(left.size())));
    if (from < to) {
      DeleteColumns(y, from, to);
      MoveCaret(0, x - FCaret->X);
    }
  }
  UpdateLongest(y);
  UpdateLongest(y + 1);
  EndUpdate();
}

// Appends the next line to the caret's line. The caret has to stand at or beyond the line's end,
// or nothing happens; the last line has nothing to join. Both lines must be writable.
void TCustomMemoSource::JoinLines() {
  Integer y = FCaret->Y, x = FCaret->X;
  if (GetReadOnly() || y < 0 || y >= LineCount() - 1) return;
  TStringItem* item = FStore->Item(y);
  TStringItem* next = FStore->Item(y + 1);
  if ((item->Flags & lfReadOnly) || (next->Flags & lfReadOnly)) return;
  if (x < LineLength(y)) return;
  BeginUpdate(urJoinLines);
  // Pads the line up to the caret (an undoable insert) when text follows.
  if (x > LineLength(y) && !next->Text.empty()) InsertText(String());
  String attrs = item->Attrs, nextAttrs = next->Attrs;
  String joined = item->Text + next->Text;
  Word flags = item->LineFlags | next->LineFlags;
  // The joined line keeps the upper line's style and takes the lower one's only where it had none.
  // The line flags of both are united.
  if (item->LineStyle == 0) item->LineStyle = next->LineStyle;
  if (x == 0 && !item->Data) item->Data = next->Data;
  item->LineFlags = flags;
  if (!attrs.empty() || !nextAttrs.empty()) {
    // The upper part is brought to its full display width first, or the lower line's attributes
    // would start in the wrong column.
    attrs.resize(static_cast<size_t>(LineLength(y)), attrs.empty() ? '\0' : attrs.back());
    item->Attrs = attrs + nextAttrs;
  }
  StoreLineText(item, joined);
  FStore->Delete(y + 1);
  AddUndoStep(uaJoinLines);
  TrackJoin();
  ShiftBookmarksOnJoin(y);
  LinesChanged(y, INT_MAX);
  ReparseLine(y);
  RecomputeLongest();
  EndUpdate();
}

// Inserts at the caret and leaves the caret where it is; the caller moves it. Answers false when
// the source or the line is read-only. Text must not hold line breaks, since a stored line is one
// line.
bool TCustomMemoSource::InsertText(const String& Text) {
  if (GetReadOnly()) return false;
  Integer y = FCaret->Y, x = FCaret->X;
  while (LineCount() <= y) FStore->Insert(LineCount(), String());
  TStringItem* item = FStore->Item(y);
  if (item->Flags & lfReadOnly) return false;
  BeginUpdate(urInsertText);
  String raw = item->Text;
  String display = ExpandTabs(raw);
  Integer dispLen = static_cast<Integer>(display.size());
  String attrs = item->Attrs;
  Char extend = '\0';
  // New text takes the attribute of the character left of the caret, or of the first one at column
  // 0, unless AttributeToExtend names one.
  if (AttributeToExtend >= 0) extend = static_cast<Char>(AttributeToExtend);
  else if (!attrs.empty())
    extend = x == 0 ? attrs.front() : x - 1 < static_cast<Integer>(attrs.size()) ? attrs[x - 1] : attrs.back();
  Integer oldRawLen = static_cast<Integer>(raw.size());
  String ins = Text;
  Integer pos;
  Integer insCol = x;  // display column where the inserted text starts
  // Text typed beyond the line's end needs blanks up to the caret, which count as part of the
  // insert.
  if (x > dispLen) {
    raw.append(static_cast<size_t>(x - dispLen), ' ');
    if (!attrs.empty()) attrs.resize(static_cast<size_t>(x), extend);
    pos = static_cast<Integer>(raw.size());
  } else {
    Integer tabStart;
    pos = DisplayToRaw(raw, x, &tabStart);
    if (tabStart >= 0) {
      // Inside a tab, blanks from the tab's start to the caret go in front of the tab. For a tab
      // starting at column 1 and the caret at 4, three blanks and then the text are put before it.
      ins = String(static_cast<size_t>(x - tabStart), ' ') + Text;
      insCol = tabStart;
    }
  }
  raw.insert(static_cast<size_t>(pos), ins);
  if (!attrs.empty() || !FInsertAttrs.empty()) {
    String insAttrs = FInsertAttrs.empty() ? String(Text.size(), extend) : FInsertAttrs;
    insAttrs.resize(Text.size(), extend);
    if (ins.size() > Text.size()) insAttrs = String(ins.size() - Text.size(), insAttrs.empty() ? extend : insAttrs[0]) + insAttrs;
    if (attrs.size() < static_cast<size_t>(insCol)) attrs.resize(static_cast<size_t>(insCol), extend);
    // Attributes match the inserted text one to one only when it holds no tab. With a tab they are
    // left out, and storing the line brings the length right.
    attrs.insert(static_cast<size_t>(insCol), ExpandTabs(ins).size() == ins.size() ? insAttrs : String());
    item->Attrs = attrs;
  }
  StoreLineText(item, raw);
  Integer growth = static_cast<Integer>(raw.size()) - oldRawLen;
  Integer len = static_cast<Integer>(Text.size());
  if (growth == len) {
    if (growth > 0)
      if (TUndoRecord* r = AddUndoStep(uaInsert)) r->Value1 = growth;
  } else if (FAllowUndo) {
    // With padding, undo has to delete from where the padding starts. For 2 typed characters and 3
    // blanks the steps are a move by -3, an insert of 5 and a move by 3; taken back from the end,
    // the caret goes 3 left, 5 characters are deleted and the caret returns.
    BeginCompound();
    if (TUndoRecord* r = AddUndoStep(uaMove)) r->Value2 = len - growth;
    if (TUndoRecord* r = AddUndoStep(uaInsert)) r->Value1 = growth;
    if (TUndoRecord* r = AddUndoStep(uaMove)) r->Value2 = growth - len;
    EndCompound();
  }
  FInsertedLength = growth;
  // Positions shift by the change in display width, not by the text's length: a tab behind the
  // caret may take up the new characters.
  TrackInsert(static_cast<Integer>(ExpandTabs(raw).size()) - dispLen);
  LinesChanged(y, y);
  ReparseLine(y);
  UpdateLongest(y);
  EndUpdate();
  return true;
}

// Count is in stored characters from the caret on, a tab being one, and stops at the line's end,
// so INT_MAX clears the rest of the line. Line breaks are left to JoinLines.
void TCustomMemoSource::DeleteChars(Integer Count) {
  Integer y = FCaret->Y, x = FCaret->X;
  TStringItem* item = FStore->Item(y);
  if (Count <= 0 || !item || (item->Flags & lfReadOnly) || x >= LineLength(y) || GetReadOnly()) return;
  BeginUpdate(urDeleteChars);
  Integer tabStart;
  DisplayToRaw(item->Text, x, &tabStart);
  if (tabStart >= 0) {
    // The blanks before the caret stay; the tab itself goes first.
    Integer k = x - tabStart;
    BeginCompound();
    MoveCaret(0, -k);
    InsertText(String(static_cast<size_t>(k), ' '));
    MoveCaret(0, k);
    EndCompound();
  }
  // Read again, since blanks may have been put in above. The caret now stands on the first cell of
  // a character, so the count starts there.
  String raw = item->Text;
  Integer dispBefore = static_cast<Integer>(ExpandTabs(raw).size());
  Integer pos = DisplayToRaw(raw, x);
  Integer n = static_cast<Integer>(std::min<Int64>(Count, static_cast<Int64>(raw.size()) - pos));
  if (n <= 0) {
    EndUpdate();
    return;
  }
  String deleted = raw.substr(static_cast<size_t>(pos), static_cast<size_t>(n));
  String deletedAttrs;
  String attrs = item->Attrs;
  // Characters and attributes line up only without a tab; otherwise the attributes are left to the
  // new colouring, and undo puts back the text alone.
  bool plain = ExpandTabs(deleted).size() == deleted.size();
  if (!attrs.empty() && plain && static_cast<size_t>(x) < attrs.size()) {
    deletedAttrs = attrs.substr(static_cast<size_t>(x), static_cast<size_t>(n));
    attrs.erase(static_cast<size_t>(x), static_cast<size_t>(n));
    item->Attrs = attrs;
  }
  raw.erase(static_cast<size_t>(pos), static_cast<size_t>(n));
  StoreLineText(item, raw);
  if (TUndoRecord* r = AddUndoStep(uaDelete)) {
    r->SetText1(deleted);
    if (!deletedAttrs.empty()) r->SetText2(deletedAttrs);
  }
  TrackDelete(dispBefore - static_cast<Integer>(ExpandTabs(raw).size()));
  LinesChanged(y, y);
  ReparseLine(y);
  UpdateLongest(y);
  EndUpdate();
}

// Deletes a range given in display columns and leaves the caret at its start. Both ends are cut to
// the line's length, so To may lie beyond it.
void TCustomMemoSource::DeleteColumns(Integer Line, Integer From, Integer To) {
  String raw = RawLine(Line);
  Integer rf = std::min(DisplayToRaw(raw, From), static_cast<Integer>(raw.size()));
  Integer rt = std::min(DisplayToRaw(raw, To), static_cast<Integer>(raw.size()));
  SetCaret(From, Line);
  if (rt > rf) DeleteChars(rt - rf);
}

// ---------------------------------------------------------------------------
// Caret commands

void TCustomMemoSource::CharLeft() {
  Integer x = FCaret->X;
  if (x == 0) return;
  if (FOptions.Contains(soCursorOnTabs)) {
    String raw = RawLine(FCaret->Y);
    Integer tabStart;
    DisplayToRaw(raw, x - 1, &tabStart);
    Integer pos = DisplayToRaw(raw, x - 1);
    // At column 9 behind a tab that starts at column 1 the caret goes to 1 in one step. The test
    // of the character itself is for a tab one column wide, which has no inner cell and so reports
    // no start.
    if (tabStart >= 0 || (pos < static_cast<Integer>(raw.size()) && raw[pos] == '\t')) {
      MoveCaret(0, (tabStart >= 0 ? tabStart : x - 1) - x);
      return;
    }
  }
  MoveCaret(0, -1);
}

void TCustomMemoSource::CharRight() {
  Integer x = FCaret->X, y = FCaret->Y;
  // At the end of a line limited by soLimitEOL the caret goes on to the next line, except in a
  // block selection, where that would change the block's columns.
  if (FOptions.Contains(soLimitEOL) && x >= LineLength(y)) {
    if (FSelectionMode != smBlock && y < LineCount() - 1) MoveCaret(1, -x);
    return;
  }
  if (FOptions.Contains(soCursorOnTabs)) {
    Integer tabStart;
    DisplayToRaw(RawLine(y), x, &tabStart);
    if (tabStart >= 0) {
      MoveCaret(0, NextTabStop(tabStart) - x);
      return;
    }
  }
  MoveCaret(0, 1);
}

void TCustomMemoSource::LineStart() { MoveCaret(0, -FCaret->X); }

// Goes behind the last character that is not blank, so trailing blanks do not count as text.
void TCustomMemoSource::LineEnd() {
  Integer len = static_cast<Integer>(TrimRightBlanks(LineText(FCaret->Y)).size());
  MoveCaret(0, len - FCaret->X);
}

void TCustomMemoSource::TextStart() { SetCaret(0, 0); }

void TCustomMemoSource::TextEnd() {
  Integer last = std::max(LineCount() - 1, 0);
  SetCaret(static_cast<Integer>(TrimRightBlanks(LineText(last)).size()), last);
}

// Skips the rest of the word, then the delimiters after it: in "ab, cd" column 0 leads to 4. From
// the line's end it goes to the start of the next line.
void TCustomMemoSource::WordRight() {
  Integer x = FCaret->X, y = FCaret->Y;
  String text = LineText(y);
  Integer n = static_cast<Integer>(text.size());
  if (x >= n) {
    if (y < LineCount() - 1) SetCaret(0, y + 1);
    return;
  }
  while (x < n && !IsDelimiter(text[x])) x++;
  while (x < n && IsDelimiter(text[x])) x++;
  SetCaret(x, y);
}

// Skips delimiters first and then the word, so it stops at a word's start: in "ab, cd" column 4
// leads to 0. From column 0 it goes to the end of the line above.
void TCustomMemoSource::WordLeft() {
  Integer x = FCaret->X, y = FCaret->Y;
  if (x == 0) {
    if (y > 0) SetCaret(LineLength(y - 1), y - 1);
    return;
  }
  String text = LineText(y);
  x = std::min(x, static_cast<Integer>(text.size()));
  while (x > 0 && IsDelimiter(text[x - 1])) x--;
  while (x > 0 && !IsDelimiter(text[x - 1])) x--;
  SetCaret(x, y);
}

void TCustomMemoSource::CaretToBlockBegin() { SetCaret(FBlockBegin->X, FBlockBegin->Y); }
void TCustomMemoSource::CaretToBlockEnd() { SetCaret(FBlockEnd->X, FBlockEnd->Y); }

// Runs Move and stretches the selection to the caret's new place. If the caret stood at an end of
// a selection of the same mode, the opposite end is the anchor; otherwise a new one starts at the
// old caret. With columns 2 to 6 selected and the caret at 2, one step left selects 1 to 6.
void TCustomMemoSource::SelectMove(Byte Mode, const std::function<void()>& Move) {
  DoGetSelectionType(Mode);
  if (Mode == smNone) {
    Move();
    return;
  }
  BeginUpdate(urSelectMove);
  Integer cx = FCaret->X, cy = FCaret->Y;
  bool onEnd = false, atBegin = false;
  if (HasSelection() && FSelectionMode == Mode) {
    if (Mode == smStream) {
      atBegin = FBlockBegin->X == cx && FBlockBegin->Y == cy;
      onEnd = atBegin || (FBlockEnd->X == cx && FBlockEnd->Y == cy);
    } else {
      onEnd = (cy == FBlockBegin->Y || cy == FBlockEnd->Y) && (cx == FBlockBegin->X || cx == FBlockEnd->X);
    }
  }
  FKeepSelection++;
  Move();
  FKeepSelection--;
  Integer nx = FCaret->X, ny = FCaret->Y;
  Integer bx, by, ex, ey;
  if (onEnd && Mode == smStream) {
    bx = atBegin ? FBlockEnd->X : FBlockBegin->X;
    by = atBegin ? FBlockEnd->Y : FBlockBegin->Y;
  } else if (onEnd) {
    // The corner opposite the caret stays.
    bx = cx == FBlockBegin->X ? FBlockEnd->X : FBlockBegin->X;
    by = cy == FBlockBegin->Y ? FBlockEnd->Y : FBlockBegin->Y;
  } else {
    bx = cx;
    by = cy;
  }
  ex = nx;
  ey = ny;
  if (Mode == smBlock) {
    OrderPair(bx, ex);
    OrderPair(by, ey);
  } else if (by > ey || (by == ey && bx > ex)) {
    std::swap(bx, ex);
    std::swap(by, ey);
  }
  SetSelectionBounds(Mode, bx, by, ex, ey);
  EndUpdate();
}

// ---------------------------------------------------------------------------
// Keyboard commands

bool TCustomMemoSource::GetOverwriteMode() { return GOverwriteMode; }

void TCustomMemoSource::SetOverwriteMode(bool Value) {
  if (Value == GOverwriteMode) return;
  BeginUpdate(urOverwrite);
  GOverwriteMode = Value;
  FChangeFlags |= cfOverwrite;
  EndUpdate();
}

// Works only outside an update, and answers whether a selection was deleted.
bool TCustomMemoSource::DeleteSelectionForInput() {
  if (FOptions.Contains(soOverwriteBlocks) && !FOptions.Contains(soPersistentBlocks) && FUpdateDepth == 0 &&
      HasSelection()) {
    DeleteSelection();
    return true;
  }
  return false;
}

void TCustomMemoSource::TypeText(const String& Text) {
  if (Text.empty()) return;
  bool replace = FOptions.Contains(soOverwriteBlocks) && !FOptions.Contains(soPersistentBlocks) && HasSelection();
  if (IsLineReadOnly(FCaret->Y)) return;
  BeginUpdate(urInsertText);
  if (replace) DeleteSelection();
  // Text holding line breaks goes in as lines: a stored line never holds a break (the parser reads within one).
  if (Text.find_first_of("\r\n") != String::npos) {
    InsertTextBlock(Text);
    EndUpdate();
    return;
  }
  // Overwriting takes away as many characters as come in, stopping at the line's end.
  if (GOverwriteMode) DeleteChars(static_cast<Integer>(Text.size()));
  Integer before = FCaret->X;
  if (InsertText(Text)) {
    String raw = RawLine(FCaret->Y);
    Integer tabStart;
    Integer pos = DisplayToRaw(raw, before, &tabStart);
    if (tabStart >= 0) pos = DisplayToRaw(raw, before);
    // The caret's new column is measured after the insert, because a typed tab spans several
    // columns: typed at column 1 with a stop at 9, it moves the caret to 9.
    Integer after = RawToDisplay(raw, std::min<Integer>(pos + static_cast<Integer>(Text.size()),
                                                        static_cast<Integer>(raw.size())));
    MoveCaret(0, after - before);
  }
  EndUpdate();
}

// Hands the attributes to InsertText through FInsertAttrs, which has to be cleared on each way
// out, or the next plain insert would use them. Answers how many characters the stored line grew
// by, padding included, or 0.
Integer TCustomMemoSource::InsertTextWithAttributes(const String& Text, const String& Attributes) {
  FInsertAttrs = Attributes;
  bool ok = false;
  try {
    ok = InsertText(Text);
  } catch (...) {
    FInsertAttrs.clear();
    throw;
  }
  FInsertAttrs.clear();
  return ok ? FInsertedLength : 0;
}

// Builds indentation that starts at column 0: tabs as long as a stop fits, blanks for the rest.
// With stops "9,17" twelve columns become one tab and three blanks.
String TCustomMemoSource::IndentString(Integer Columns) const {
  if (Columns <= 0) return String();
  if (FOptions.Contains(soUseTabCharacter) && FOptions.Contains(soOptimalFill)) {
    String s;
    Integer col = 0;
    while (NextTabStop(col) <= Columns) {
      s += '\t';
      col = NextTabStop(col);
    }
    return s + Spaces(Columns - col);
  }
  return Spaces(Columns);
}

void TCustomMemoSource::NewLine() {
  Integer x = FCaret->X, y = FCaret->Y;
  // Overwriting inserts no line: the caret just goes to the next one, at the indentation found
  // there. The hook is called here, and FAbsolutePositioning keeps MoveCaret from calling it a
  // second time.
  if (GOverwriteMode) {
    BeginUpdate(urNewLine);
    Integer col = 0;
    if (FOptions.Contains(soAutoIndent)) {
      if (!IsBlankLine(y) && x <= FirstNonBlankColumn(y)) col = x;
      else col = IsBlankLine(y + 1) ? 0 : FirstNonBlankColumn(y + 1);
    }
    Integer dl = 1, dc = col - x;
    if (CaretHook) CaretHook(dl, dc);
    bool was = FAbsolutePositioning;
    FAbsolutePositioning = true;
    MoveCaret(dl, dc);
    FAbsolutePositioning = was;
    EndUpdate();
    return;
  }
  if (IsLineReadOnly(y)) return;
  BeginUpdate(urNewLine);
  if (FOptions.Contains(soOverwriteBlocks) && !FOptions.Contains(soPersistentBlocks) && HasSelection()) {
    DeleteSelection();
    x = FCaret->X;
    y = FCaret->Y;
  }
  Integer indent = -1;
  bool fromAbove = false;
  if (!FOptions.Contains(soAutoIndent)) {
    indent = 0;
  } else {
    String text = LineText(y);
    // Inside the indentation the caret's column is enough, as the text still carries the rest:
    // with four leading blanks and the caret at 2, the lower line keeps two and gets two. At
    // column 0 before a blank nothing is added. Otherwise the nearest line above with text
    // decides.
    if (x > 0 && !IsBlankLine(y) && x <= FirstNonBlankColumn(y)) indent = x;
    else if (x == 0 && !text.empty() && IsBlank(text[0])) indent = 0;
    else fromAbove = true;
  }
  BreakLine();
  // Looked up after the break, when the caret's line holds only what was left of the caret; if
  // that is blank, the search goes further up.
  if (fromAbove) {
    indent = 0;
    for (Integer l = y; l >= 0; l--)
      if (!IsBlankLine(l)) {
        indent = FirstNonBlankColumn(l);
        break;
      }
  }
  SetCaret(0, y + 1);
  if (indent > 0) {
    InsertText(IndentString(indent));
    MoveCaret(0, indent);
  }
  EndUpdate();
}

// With smart tabs the target is the next word start in the nearest line above that reaches beyond
// Column. Below "foo  bar" a tab from column 0 goes to 5. If that line has no further word, the
// plain tab stop holds.
Integer TCustomMemoSource::SmartTabTarget(Integer Column, Integer Line) const {
  Integer target = NextTabStop(Column);
  if (FOptions.Contains(soSmartTab) && Line > 0) {
    for (Integer l = std::min(Line, LineCount()) - 1; l >= 0; l--) {
      String text = LineText(l);
      Integer n = static_cast<Integer>(text.size());
      if (n <= Column) continue;
      Integer i = Column;
      while (i < n && !IsBlank(text[i])) i++;
      while (i < n && IsBlank(text[i])) i++;
      if (i < n) target = i;
      break;
    }
  }
  return target;
}

// Over several selected lines Tab indents them, otherwise it inserts at the caret, and in
// overwrite mode it just moves. IndentText is lent to IndentBlock for this one call and put back.
void TCustomMemoSource::Tab() {
  bool multi = HasSelection() && FBlockBegin->Y != FBlockEnd->Y;
  Integer bx, by, ex, ey;
  NormalizedSelection(bx, by, ex, ey);
  Integer col = multi ? bx : FCaret->X, line = multi ? by : FCaret->Y;
  Integer target = SmartTabTarget(col, line);
  bool useTab = FOptions.Contains(soUseTabCharacter);
  String text = useTab ? String("\t") : Spaces(target - col);
  BeginUpdate(urTab);
  if (multi) {
    String saved = IndentText;
    IndentText = text;
    IndentBlock();
    IndentText = saved;
  } else if (!GOverwriteMode) {
    if (!IsLineReadOnly(line) && InsertText(text)) MoveCaret(0, (useTab ? NextTabStop(col) : target) - col);
  } else {
    MoveCaret(0, target - col);
  }
  EndUpdate();
}

// On one line only the caret moves; no text is deleted. Several selected lines lose the width that
// Tab would have given them.
void TCustomMemoSource::BackTab() {
  bool multi = HasSelection() && FBlockBegin->Y != FBlockEnd->Y;
  if (!multi) {
    MoveCaret(0, PrevTabStop(FCaret->X) - FCaret->X);
    return;
  }
  Integer bx, by, ex, ey;
  NormalizedSelection(bx, by, ex, ey);
  String saved = IndentText;
  IndentText = Spaces(SmartTabTarget(bx, by) - bx);
  UnindentBlock();
  IndentText = saved;
}

void TCustomMemoSource::Backspace() {
  Integer x = FCaret->X, y = FCaret->Y;
  if (FOptions.Contains(soOverwriteBlocks) && !FOptions.Contains(soPersistentBlocks) && HasSelection()) {
    BeginUpdate(urBackspace);
    DeleteSelection();
    EndUpdate();
    return;
  }
  if (x == 0) {
    if (y == 0 || y >= LineCount() || IsLineReadOnly(y) || IsLineReadOnly(y - 1)) return;
    BeginUpdate(urBackspace);
    bool was = FNoTrimming;
    // Without this the move up would strip trailing blanks from the line being left, which is
    // about to be joined and should arrive whole.
    FNoTrimming = true;
    MoveCaret(-1, LineLength(y - 1));
    FNoTrimming = was;
    JoinLines();
    EndUpdate();
    return;
  }
  String text = LineText(y);
  // Beyond the line's end there is nothing to delete, so just the caret moves.
  if (x > static_cast<Integer>(text.size())) {
    BeginUpdate(urBackspace);
    MoveCaret(0, -1);
    EndUpdate();
    return;
  }
  if (IsLineReadOnly(y)) return;
  BeginUpdate(urBackspace);
  bool blanksOnly = true;
  for (Integer i = 0; i < x; i++)
    if (!IsBlank(text[i])) blanksOnly = false;
  if (FOptions.Contains(soBackUnindents) && blanksOnly) {
    // Goes back to a word start of the nearest line above that is indented less than the caret.
    // With "  if foo" above and the caret at column 5, the search passes the blank at 4 and the
    // word before it, and the target is 2.
    Integer ref = 0;
    for (Integer l = y - 1; l >= 0; l--)
      if (!IsBlankLine(l) && FirstNonBlankColumn(l) < x) {
        ref = l;
        break;
      }
    String rtext = LineText(ref);
    Integer c = std::min(x, static_cast<Integer>(rtext.size()));
    while (c > 0 && IsBlank(rtext[c - 1])) c--;
    while (c > 0 && !IsBlank(rtext[c - 1])) c--;
    Integer target = c;
    if (FOptions.Contains(soUseTabCharacter)) {
      // The indentation may mix tabs and blanks, so it is removed whole and built anew up to the
      // target.
      DeleteColumns(y, 0, x);
      String fill = IndentString(target);
      InsertText(fill);
      MoveCaret(0, target);
    } else {
      DeleteColumns(y, target, x);
    }
  } else {
    // CharLeft steps over a tab as one, so the single character deleted next is that tab.
    if (FOptions.Contains(soCursorOnTabs)) CharLeft();
    else MoveCaret(0, -1);
    DeleteChars(1);
  }
  EndUpdate();
}

void TCustomMemoSource::DeleteKey() {
  if (FOptions.Contains(soOverwriteBlocks) && !FOptions.Contains(soPersistentBlocks) && HasSelection()) {
    DeleteSelection();
    return;
  }
  BeginUpdate(urDeleteChars);
  if (FCaret->X < LineLength(FCaret->Y)) DeleteChars(1);
  else JoinLines();
  EndUpdate();
}

// Empties the line, then pulls the next one up into it. The last line has none to pull up and
// stays behind empty.
void TCustomMemoSource::DeleteLine() {
  if (IsLineReadOnly(FCaret->Y) || FCaret->Y >= LineCount()) return;
  BeginUpdate(urDeleteLine);
  LineStart();
  DeleteChars(INT_MAX);
  JoinLines();
  EndUpdate();
}

void TCustomMemoSource::DeleteToLineEnd() {
  Integer y = FCaret->Y, x = FCaret->X;
  Integer n = LineLength(y);
  if (x >= n || IsLineReadOnly(y)) return;
  BeginUpdate(urDeleteChars);
  DeleteColumns(y, x, n);
  EndUpdate();
}

void TCustomMemoSource::OpenLine() {
  if (IsLineReadOnly(FCaret->Y)) return;
  BeginUpdate(urBreakLine);
  BreakLine();
  EndUpdate();
}

void TCustomMemoSource::DeleteToLineStart() {
  if (FCaret->X == 0 || IsLineReadOnly(FCaret->Y)) return;
  BeginUpdate(urDeleteToLineStart);
  // A caret beyond the end is first brought back to the text, so that it does not keep the unused
  // distance.
  Integer x = std::min(FCaret->X, LineLength(FCaret->Y));
  MoveCaret(0, x - FCaret->X);
  DeleteColumns(FCaret->Y, 0, x);
  EndUpdate();
}

// ---------------------------------------------------------------------------
// Selection commands

void TCustomMemoSource::SetBlockBeginAtCaret() {
  BeginUpdate(urBlockBeginAtCaret);
  FBlockBegin->Set(FCaret->X, FCaret->Y);
  StartSelectionIfNone();
  EndUpdate();
}

void TCustomMemoSource::SetBlockEndAtCaret() {
  BeginUpdate(urBlockEndAtCaret);
  FBlockEnd->Set(FCaret->X, FCaret->Y);
  StartSelectionIfNone();
  EndUpdate();
}

void TCustomMemoSource::BeginStreamMark() { SelectRange(smStream, FCaret->X, FCaret->Y, FCaret->X, FCaret->Y); }

// Equal corners give a block one column wide. The equal points of BeginStreamMark are an empty
// stream instead, for which EndUpdate resets the mode while the bounds stay set.
void TCustomMemoSource::BeginColumnMark() { SelectRange(smBlock, FCaret->X, FCaret->Y, FCaret->X, FCaret->Y); }

void TCustomMemoSource::SetSelectionMode(Byte Mode) {
  if (Mode == FSelectionMode) return;
  BeginUpdate(urSelectionMode);
  FSelectionMode = Mode;
  EndUpdate();
}

void TCustomMemoSource::SelectAll() {
  if (FBlockOption == bkNone) return;
  FKeepSelection++;
  BeginUpdate(urSelectAll);
  Integer last = std::max(LineCount() - 1, 0);
  Integer len = LineLength(last);
  Byte mode = smStream;
  DoGetSelectionType(mode);
  // When the mode comes out as none, a stream is used after all, as the command would otherwise do
  // nothing.
  SetSelectionBounds(mode == smNone ? smStream : mode, 0, 0, len, last);
  SetCaret(len, last);
  EndUpdate();
  FKeepSelection--;
}

void TCustomMemoSource::SelectLine() {
  Integer y = FCaret->Y;
  BeginUpdate(urSelectLine);
  // Ends at the start of the next line, so the line break is part of the selection.
  SetSelectionBounds(smStream, 0, y, 0, y + 1);
  EndUpdate();
}

void TCustomMemoSource::SelectWord(TWordSelectionType Kind) {
  Integer y = FCaret->Y;
  String text = LineText(y);
  Integer n = static_cast<Integer>(text.size());
  // Starts just right of the caret and steps back over delimiters, so a caret behind a word still
  // finds it: in "ab, cd" at column 2 the word is "ab". The range is then widened to both sides.
  Integer c = std::min(FCaret->X + 1, n);
  while (c > 0 && IsDelimiter(text[c - 1])) c--;
  Integer from = c;
  while (from > 0 && !IsDelimiter(text[from - 1])) from--;
  Integer to = std::max(from, c);
  while (to < n && !IsDelimiter(text[to])) to++;
  if (Kind == wsWordWithSpace && to < n && text[to] == ' ') to++;
  else if (Kind == wsUntilNextWord)
    while (to < n && IsDelimiter(text[to])) to++;
  FKeepSelection++;
  BeginUpdate(urSelectWord);
  SetSelectionBounds(smStream, from, y, to, y);
  SetCaret(to, y);
  EndUpdate();
  FKeepSelection--;
}

void TCustomMemoSource::SelectRange(Byte Mode, Integer BeginX, Integer BeginY, Integer EndX, Integer EndY) {
  DoGetSelectionType(Mode);
  FKeepSelection++;
  BeginUpdate(urSelectRange);
  if (Mode == smBlock) {
    OrderPair(BeginX, EndX);
    OrderPair(BeginY, EndY);
  } else if (BeginY > EndY || (BeginY == EndY && BeginX > EndX)) {
    std::swap(BeginX, EndX);
    std::swap(BeginY, EndY);
  }
  SetSelectionBounds(Mode, BeginX, BeginY, EndX, EndY);
  EndUpdate();
  FKeepSelection--;
}

void TCustomMemoSource::SetCaretKeepingSelection(Integer Column, Integer Line) {
  FKeepSelection++;
  try {
    SetCaret(Column, Line);
  } catch (...) {
    FKeepSelection--;
    throw;
  }
  FKeepSelection--;
}

void TCustomMemoSource::SelectTo(Byte Mode, Integer AnchorX, Integer AnchorY, Integer X, Integer Y) {
  FKeepSelection++;
  BeginUpdate(urSelectMove);
  try {
    SetCaret(X, Y);
    // Uses the caret's place after the move, not X and Y, since the options may have kept the
    // caret from getting there.
    SelectRange(Mode, AnchorX, AnchorY, FCaret->X, FCaret->Y);
  } catch (...) {
    EndUpdate();
    FKeepSelection--;
    throw;
  }
  EndUpdate();
  FKeepSelection--;
}

void TCustomMemoSource::DeleteSelection() {
  if (!HasSelection()) return;
  Integer bx, by, ex, ey;
  NormalizedSelection(bx, by, ex, ey);
  Byte mode = FSelectionMode;
  BeginUpdate(urDeleteSelection);
  // Read into mode first and cleared here, as the deletes below move text and bounds.
  FSelectionMode = smNone;
  if (mode == smStream && ey > by) {
    // Works from the bottom up, so the line numbers still to be used stay right. The last line
    // loses its selected start; each middle line is emptied and takes in the rest from below; the
    // first line does the same from bx on.
    DeleteColumns(ey, 0, ex);
    for (Integer l = ey - 1; l > by; l--) {
      SetCaret(0, l);
      DeleteChars(INT_MAX);
      JoinLines();
    }
    SetCaret(bx, by);
    DeleteChars(INT_MAX);
    JoinLines();
  } else {
    // A block's end column is included: columns 3 to 8 are 6 wide on each line, while a stream
    // from 3 to 8 is 5.
    Integer width = mode == smBlock ? ex - bx + 1 : ex - bx;
    for (Integer l = by; l <= ey && l < LineCount(); l++) DeleteColumns(l, bx, bx + width);
  }
  SetCaret(bx, by);
  EndUpdate();
}

// Deletes through the primitives, so the text can be brought back with Undo, unlike the string
// list's Clear.
void TCustomMemoSource::ClearText() {
  BeginUpdate(urClear);
  SelectAll();
  DeleteSelection();
  EndUpdate();
}

// ---------------------------------------------------------------------------
// Blocks and clipboard

namespace {
// What this program copied last. Comparing it with the clipboard on paste tells whether the block
// flag still belongs to the text there.
String LastCopiedText;
}

Byte TCustomMemoSource::ClipboardBlockFlag() { return GClipboardBlock; }

void TCustomMemoSource::SetClipboardBlockFlag(Byte Value) { GClipboardBlock = Value; }

bool TCustomMemoSource::CanPaste() { return Clipboard()->HasFormat(CF_TEXT); }

// Inserts lines at the caret, as a block with each line at the same column or as running text, and
// leaves the new text selected. Attrs, when given, holds one string per line. Callers that must
// keep the old selection save and restore it themselves.
void TCustomMemoSource::InsertBlock(TStrings* Strings, bool AsBlock, const std::vector<String>* Attrs) {
  std::vector<String> lines, attrs;
  bool tabs = FOptions.Contains(soUseTabCharacter);
  for (Integer i = 0; i < Strings->Count(); i++) {
    const String line = Strings->Strings(i);
    lines.push_back(tabs ? line : TabsToSpaces(line, FSpacesInTab));
    if (!Attrs) continue;
    String a = i < static_cast<Integer>(Attrs->size()) ? (*Attrs)[static_cast<size_t>(i)] : String();
    // Attributes are brought to the line's length before tabs are widened, since the loop below
    // reads one byte per character; missing ones repeat the last.
    a.resize(line.size(), a.empty() ? '\0' : a.back());
    if (!tabs) {
      // A tab's blanks take the tab's attribute.
      String wide;
      for (size_t k = 0; k < line.size(); k++) wide.append(line[k] == '\t' ? static_cast<size_t>(FSpacesInTab) : 1, a[k]);
      a = wide;
    }
    attrs.push_back(a);
  }
  Integer n = static_cast<Integer>(lines.size());
  if (n == 0) return;
  BeginUpdate(urPaste);
  Integer x = FCaret->X, y = FCaret->Y;
  auto width = [this](const String& S) { return static_cast<Integer>(ExpandTabs(S).size()); };
  auto insert = [&](size_t i) {
    if (Attrs) InsertTextWithAttributes(lines[i], attrs[i]);
    else InsertText(lines[i]);
  };
  if (n == 1 || AsBlock) {
    for (Integer i = 0; i < n; i++) {
      // A block that reaches below the text gets its missing lines by breaking at the very end.
      if (y + i >= LineCount() && LineCount() > 0) {
        Integer last = LineCount() - 1;
        SetCaret(LineLength(last), last);
        BreakLine();
      }
      SetCaret(x, y + i);
      insert(static_cast<size_t>(i));
    }
    Integer w = width(lines[0]);
    if (n == 1) {
      SetCaret(x + w, y);
      SetSelectionBounds(smStream, x, y, x + w, y);
    } else {
      SetCaret(x, y);
      // The end column is part of the block, hence the -1: a width of 6 at column 3 ends at 8. The
      // max keeps an empty first line at one column.
      SetSelectionBounds(smBlock, x, y, x + std::max(w, 1) - 1, y + n - 1);
    }
  } else {
    // The break comes first, so that the text right of the caret waits on the next line. With "ab"
    // and "cd" around the caret and the lines "X" and "Y", the result is "abX" and "Ycd"; lines
    // between get a break of their own.
    BreakLine();
    insert(0);
    Integer cx = x + width(lines[0]), cy = y;
    for (Integer i = 1; i < n - 1; i++) {
      SetCaret(cx, cy);
      BreakLine();
      SetCaret(0, cy + 1);
      insert(static_cast<size_t>(i));
      cx = width(lines[static_cast<size_t>(i)]);
      cy++;
    }
    SetCaret(0, cy + 1);
    insert(lines.size() - 1);
    Integer endX = width(lines.back());
    SetCaret(endX, cy + 1);
    SetSelectionBounds(smStream, x, y, endX, cy + 1);
  }
  EndUpdate();
}

// Keeps the selection's mode and bounds over the insert, which InsertBlock would replace with the
// inserted text.
void TCustomMemoSource::InsertTextBlock(const String& Text) {
  BeginUpdate(urInsertLine);
  Byte mode = FSelectionMode;
  Integer bx = FBlockBegin->X, by = FBlockBegin->Y, ex = FBlockEnd->X, ey = FBlockEnd->Y;
  TStringList lines;
  lines.SetText(Text);
  // SetText does not count a break at the end as one more line. The added empty line makes "a" and
  // a break insert that break too.
  if (!Text.empty() && (Text.back() == '\n' || Text.back() == '\r')) lines.Add(String());
  InsertBlock(&lines, false);
  SetSelectionBounds(mode, bx, by, ex, ey);
  EndUpdate();
}

// Puts the selection on the clipboard with its tabs as stored, the lines parted by CR LF and no
// break after the last. Without a selection the clipboard is left alone unless soForceCutCopy is
// set.
void TCustomMemoSource::CopyToClipboard() {
  if (!HasSelection()) {
    if (FOptions.Contains(soForceCutCopy)) Clipboard()->Clear();
    return;
  }
  bool was = FStore->RawAccess;
  FStore->RawAccess = true;
  String text;
  for (Integer i = 0; i < FSelectedLines->Count(); i++) {
    if (i) text += "\r\n";
    text += FSelectedLines->Strings(i);
  }
  FStore->RawAccess = was;
  Clipboard()->SetAsText(text);
  // Has to be remembered together with the flag; a paste trusts the flag only while the clipboard
  // still holds this text.
  LastCopiedText = text;
  GClipboardBlock = FSelectionMode == smBlock ? 1 : 0;
}

void TCustomMemoSource::CutToClipboard() {
  if (!HasSelection()) {
    Clipboard()->Clear();
    return;
  }
  BeginUpdate(urCut);
  CopyToClipboard();
  DeleteSelection();
  EndUpdate();
}

void TCustomMemoSource::PasteFromClipboard() {
  String text = Clipboard()->AsText();
  // Text that another program put there is never a block.
  if (text != LastCopiedText) GClipboardBlock = 0;
  BeginUpdate(urPaste);
  if (FOptions.Contains(soOverwriteBlocks) && !FOptions.Contains(soPersistentBlocks) && HasSelection())
    DeleteSelection();
  TStringList lines;
  lines.SetText(text);
  if (!text.empty() && (text.back() == '\n' || text.back() == '\r')) lines.Add(String());
  // The event comes before the insert, so a handler can still change the lines. They go in as the
  // handler leaves them.
  DoPasteFromClipboard(&lines);
  InsertBlock(&lines, GClipboardBlock == 1);
  // InsertBlock has selected the pasted text, which is kept only with persistent blocks.
  if (!FOptions.Contains(soPersistentBlocks)) FSelectionMode = smNone;
  EndUpdate();
}

namespace {
// The selected lines as stored (tabs not expanded), to be inserted again.
std::vector<String> StoredSelection(const TCustomMemoSource& Source) {
  std::vector<String> parts;
  Source.Store()->RawAccess = true;
  for (Integer i = 0; i < Source.SelectedLines()->Count(); i++) parts.push_back(Source.SelectedLines()->Strings(i));
  Source.Store()->RawAccess = false;
  return parts;
}
}  // namespace

bool TCustomMemoSource::CopyBlockToCaret() {
  if (!HasSelection() || IsCaretInSelection()) return false;
  InsertSelectionAtCaret(urMoveCopyBlock, false);
  return true;
}

bool TCustomMemoSource::MoveBlockToCaret() {
  if (!HasSelection() || IsCaretInSelection()) return false;
  InsertSelectionAtCaret(urMoveCopyBlock, true);
  return true;
}

void TCustomMemoSource::DuplicateSelection() {
  if (!HasSelection()) return;
  InsertSelectionAtCaret(urDuplicate, false);
}

// Inserts the selected text at the caret, for a move after deleting it at the old place. The lines
// are copied before that, since deleting ends the selection they are read from.
void TCustomMemoSource::InsertSelectionAtCaret(Integer Reason, bool Move) {
  BeginUpdate(Reason);
  bool block = FSelectionMode == smBlock;
  TStringList lines;
  for (const String& s : StoredSelection(*this)) lines.Add(s);
  if (Move) {
    // The caret's place is tracked while the selection before it goes away.
    dcstring::TPosition* target = AddPosition(FCaret->X, FCaret->Y);
    try {
      DeleteSelection();
      SetCaret(target->X, target->Y);
    } catch (...) {
      // The tracked position belongs to the collection and would go on being moved with each edit
      // if it were not freed here.
      target->Free();
      EndUpdate();
      throw;
    }
    target->Free();
  }
  InsertBlock(&lines, block);
  EndUpdate();
}

void TCustomMemoSource::InsertGuid() {
  std::random_device rd;
  std::mt19937_64 gen((static_cast<UInt64>(rd()) << 32) ^ rd());
  TDCGUID g;
  UInt64 a = gen(), b = gen();
  g.D1 = static_cast<Cardinal>(a);
  g.D2 = static_cast<Word>(a >> 32);
  // The fixed bits mark a random GUID: the top four bits of D3 are 4, so 0xABCD becomes 0x4BCD,
  // and the top two bits of the first byte of D4 are binary 10.
  g.D3 = static_cast<Word>(((a >> 48) & 0x0FFF) | 0x4000);
  for (Integer i = 0; i < 8; i++) g.D4[i] = static_cast<Byte>(b >> (8 * i));
  g.D4[0] = static_cast<Byte>((g.D4[0] & 0x3F) | 0x80);
  InsertTextBlock("['" + ClsidToString(g) + "']");
}

// ---------------------------------------------------------------------------
// Conversions

void TCustomMemoSource::ConvertSelection(Integer Reason, const std::function<String(const String&)>& Convert) {
  // Replaces the selection with its converted lines. All of it is one update, so one Undo takes it
  // back. Mode and bounds are read before DeleteSelection clears them, and InsertBlock leaves the
  // new text selected; the caret goes back to its old place.
  if (!HasSelection()) return;
  BeginUpdate(Reason);
  Byte mode = FSelectionMode;
  Integer bx, by, ex, ey;
  NormalizedSelection(bx, by, ex, ey);
  Integer cx = FCaret->X, cy = FCaret->Y;
  TStringList lines;
  for (const String& s : StoredSelection(*this)) lines.Add(Convert(s));
  DeleteSelection();
  SetCaret(bx, by);
  InsertBlock(&lines, mode == smBlock);
  SetCaret(cx, cy);
  EndUpdate();
}

namespace {
Char ToUpperChar(Char C) { return AnsiUpperCase(String(1, C))[0]; }
Char ToLowerChar(Char C) { return AnsiLowerCase(String(1, C))[0]; }
}  // namespace

void TCustomMemoSource::UpperCaseBlock() { ConvertSelection(urUpperCase, [](const String& S) { return AnsiUpperCase(S); }); }
void TCustomMemoSource::LowerCaseBlock() { ConvertSelection(urLowerCase, [](const String& S) { return AnsiLowerCase(S); }); }

void TCustomMemoSource::ToggleCaseBlock() {
  ConvertSelection(urToggleCase, [](const String& S) {
    String out = S;
    // A character that upper case changes is a lower-case one and is raised; the rest go to lower
    // case, which leaves digits and signs as they are.
    for (Char& c : out) c = ToUpperChar(c) != c ? ToUpperChar(c) : ToLowerChar(c);
    return out;
  });
}

// Raises the first letter of each word and leaves the others, while CapitalizeWord lowers them.
// The start of each selected part counts as a word start, even in the middle of a word.
void TCustomMemoSource::CapitalizeBlock() {
  ConvertSelection(urCapitalize, [this](const String& S) {
    String out = S;
    for (size_t i = 0; i < out.size(); i++)
      if (i == 0 || IsDelimiter(out[i - 1])) out[i] = ToUpperChar(out[i]);
    return out;
  });
}

// The prefix goes where the selected part of each line begins, which in the first line of a stream
// is the selection's start column. Empty lines stay empty.
void TCustomMemoSource::IndentBlock() {
  String prefix = IndentText.empty() ? Spaces(FBlockIndent) : IndentText;
  ConvertSelection(urIndentBlock, [&](const String& S) { return S.empty() ? S : prefix + S; });
}

// Takes off at most n leading blanks and stops at the first other character, a tab included: a
// line with three blanks and n of 4 loses three.
void TCustomMemoSource::UnindentBlock() {
  Integer n = IndentText.empty() ? FBlockIndent : static_cast<Integer>(IndentText.size());
  ConvertSelection(urUnindentBlock, [n](const String& S) {
    Integer i = 0;
    while (i < n && i < static_cast<Integer>(S.size()) && S[i] == ' ') i++;
    return S.substr(static_cast<size_t>(i));
  });
}

void TCustomMemoSource::QuoteBlock() {
  ConvertSelection(urQuoteBlock, [](const String& S) { return ">" + S; });
}

// Works on the word around the caret, or on its part right of the caret (ToEnd, with following
// blanks) or left of it (ToStart, passing delimiters first). In "foo bar" at column 5 these are
// columns 4 to 7, 5 to 7 and 4 to 5. An empty Convert deletes the range. The selection is borrowed
// for the conversion and then restored.
void TCustomMemoSource::ApplyToWord(Integer Reason, bool ToEnd, bool ToStart,
                                    const std::function<String(const String&)>& Convert) {
  Integer y = FCaret->Y, x = FCaret->X;
  String text = LineText(y);
  Integer n = static_cast<Integer>(text.size());
  if (y >= LineCount() || x > n) return;
  Integer from = x, to = x;
  if (!ToEnd) {
    if (ToStart) {
      while (from > 0 && IsDelimiter(text[from - 1])) from--;
    }
    while (from > 0 && !IsDelimiter(text[from - 1])) from--;
  }
  if (!ToStart) {
    while (to < n && !IsDelimiter(text[to])) to++;
    if (ToEnd)
      while (to < n && IsDelimiter(text[to]) && text[to] == ' ') to++;
  }
  if (from >= to) return;
  BeginUpdate(Reason);
  Byte mode = FSelectionMode;
  Integer bx = FBlockBegin->X, by = FBlockBegin->Y, ex = FBlockEnd->X, ey = FBlockEnd->Y;
  if (Convert) {
    SetSelectionBounds(smStream, from, y, to, y);
    ConvertSelection(Reason, Convert);
  } else {
    DeleteColumns(y, from, to);
  }
  SetSelectionBounds(mode, bx, by, ex, ey);
  EndUpdate();
}

void TCustomMemoSource::DeleteWord() { ApplyToWord(urDeleteWord, false, false, nullptr); }
void TCustomMemoSource::DeleteToWordEnd() { ApplyToWord(urDeleteToWordEnd, true, false, nullptr); }
void TCustomMemoSource::DeleteToWordStart() { ApplyToWord(urDeleteToWordStart, false, true, nullptr); }
void TCustomMemoSource::LowerCaseWord() {
  ApplyToWord(urLowerCaseWord, false, false, [](const String& S) { return AnsiLowerCase(S); });
}
void TCustomMemoSource::CapitalizeWord() {
  ApplyToWord(urCapitalize, false, false, [](const String& S) {
    String out = AnsiLowerCase(S);
    if (!out.empty()) out[0] = ToUpperChar(out[0]);
    return out;
  });
}

void TCustomMemoSource::UpperCaseWord() {
  ApplyToWord(urUpperCaseWord, false, false, [](const String& S) { return AnsiUpperCase(S); });
}

// ---------------------------------------------------------------------------
// Brackets

namespace {
// The two strings must keep the same order, since a bracket's index in one finds its partner in
// the other.
const char Openers[] = "([{";
const char Closers[] = ")]}";
}  // namespace

bool TCustomMemoSource::MatchBracketForward() { return SeekMatchingBracket(1); }

bool TCustomMemoSource::MatchBracketBackward() { return SeekMatchingBracket(-1); }

bool TCustomMemoSource::SeekMatchingBracket(Integer Step) {
  // Walks from the bracket at the caret, one up for its own kind and one down for its partner,
  // until the depth is 0: in "(a(b))" from column 0 it goes 2, 1, 0 and stops at 5. Other kinds of
  // bracket are ignored. Without a partner the caret stays.
  Integer y = FCaret->Y, x = FCaret->X;
  String text = LineText(y);
  if (x >= static_cast<Integer>(text.size())) return false;
  const char* from = Step > 0 ? Openers : Closers;
  const char* to = Step > 0 ? Closers : Openers;
  const char* p = std::strchr(from, text[x]);
  if (!p || !text[x]) return false;
  String attrs = GetLineAttributes(y);
  auto code = [](const String& A, Integer I) { return I < static_cast<Integer>(A.size()) ? A[I] : 0; };
  // Brackets in strings and comments do not pair with code. The test needs the line's colours,
  // which GetLineAttributes fetches; where there are none the code is 0.
  if (code(attrs, x) == tokString || code(attrs, x) == tokComment) return false;
  Char self = text[x], other = to[p - from];
  Integer depth = 1, col = x + Step, line = y;
  while (line >= 0 && line < LineCount()) {
    String t = LineText(line);
    String a = GetLineAttributes(line);
    // Walking back, a new line is entered with INT_MAX and starts at its last character.
    if (Step < 0) col = std::min(col, static_cast<Integer>(t.size()) - 1);
    for (; col >= 0 && col < static_cast<Integer>(t.size()); col += Step) {
      if (t[col] != self && t[col] != other) continue;
      if (code(a, col) == tokString || code(a, col) == tokComment) continue;
      depth += t[col] == self ? 1 : -1;
      if (depth == 0) {
        SetCaret(col, line);
        return true;
      }
    }
    line += Step;
    col = Step > 0 ? 0 : INT_MAX;
  }
  return false;
}

bool TCustomMemoSource::MatchBracket() {
  String text = LineText(FCaret->Y);
  if (FCaret->X >= static_cast<Integer>(text.size())) return false;
  Char c = text[FCaret->X];
  if (c && std::strchr(Openers, c)) return MatchBracketForward();
  if (c && std::strchr(Closers, c)) return MatchBracketBackward();
  return false;
}

// ---------------------------------------------------------------------------
// Undo and redo

TUndoRecord* TCustomMemoSource::AddUndoStep(Byte Action) {
  // Adds a step for the change being made, or answers null when undo is off, so callers have to
  // test it. While Undo runs, the step goes to the opposite list. The pointer leads into the
  // list's storage, so fill the record before another one is added.
  if (!FAllowUndo) return nullptr;
  if (!FUndoDirection) TrimUndo();
  TUndoList* list = FUndoDirection ? FRedoList : FUndoList;
  TUndoRecord* r = static_cast<TUndoRecord*>(list->Items(list->Add(nullptr)));
  r->Action = Action;
  // Only the first step of an update carries the mark; Undo goes backwards until it has met one.
  r->GroupStart = FGroupStart ? 1 : 0;
  FGroupStart = false;
  r->Reason = static_cast<Byte>(FUpdateReason);
  r->InCompound = FCompoundDepth > 0 ? 1 : 0;
  return r;
}

void TCustomMemoSource::EndCompound() {
  if (FCompoundDepth <= 0) return;
  // The empty move is recorded outside the compound and keeps its steps apart from those of a
  // compound that follows. TrimUndo cuts only behind a step outside a compound. ApplyUndoStep
  // ignores the zero move.
  if (--FCompoundDepth == 0 && FAllowUndo) AddUndoStep(uaMove);
}

void TCustomMemoSource::TrimUndo() {
  if (!FAllowUndo || FUndoLimit <= 0 || FUndoDirection) return;
  Integer n = FUndoList->Count();
  // Some 100 steps of slack save trimming at each new one. With a limit of 1000 nothing happens
  // until there are 1101; then the first 101 go and 1000 remain.
  if (n - 100 <= FUndoLimit) return;
  Integer k = n - FUndoLimit - 1;
  while (k > 0 && FUndoList->Items(k)->InCompound) k--;
  if (k <= 0) return;
  // The save point is an index into the list and shifts with it. If it falls away and text changes
  // go with it, no undo can reach the saved text again, which FModifiedBeyondUndo records.
  FSavePoint -= k + 1;
  if (FSavePoint < 0) {
    FSavePoint = -1;
    for (Integer i = 0; i <= k; i++)
      if (FUndoList->Items(i)->IsTextChange()) FModifiedBeyondUndo = true;
  }
  FUndoList->DeleteFirst(k + 1);
}

void TCustomMemoSource::ClearUndo() {
  FUndoList->Clear();
  FRedoList->Clear();
}

Integer TCustomMemoSource::LastTextChangeIndex() {
  for (Integer i = FUndoList->Count() - 1; i >= 0; i--)
    if (FUndoList->Items(i)->IsTextChange()) return i;
  return -1;
}

bool TCustomMemoSource::StepsChangedSince(Integer SavePoint) {
  for (Integer i = std::max(SavePoint + 1, 0); i < FUndoList->Count(); i++)
    if (FUndoList->Items(i)->IsTextChange()) return true;
  return false;
}

void TCustomMemoSource::SetModified(bool Value) {
  if (Value == FModified) return;
  BeginUpdate(urModified);
  FModified = Value;
  if (!Value) {
    // Remembers the last step that changed text, or -1 when there is none. Undo compares with it
    // to see when the text is back as it was saved.
    FSavePoint = LastTextChangeIndex();
    FModifiedBeyondUndo = false;
  }
  EndUpdate();
}

void TCustomMemoSource::SetModifiedState(bool Value) {
  // Set along with the flag, so that a source declared modified stays so however far the user
  // undoes.
  FModifiedBeyondUndo = Value;
  SetModified(Value);
}

void TCustomMemoSource::ApplyUndoStep(const TUndoRecord& R) {
  // Takes one step back by running the opposite primitive at the caret. The primitives record
  // steps as usual, and as Undo has turned the direction, those land in the other list and make up
  // the redo.
  switch (R.Action) {
    case uaMove:
      if (R.Value1 || R.Value2) MoveCaret(-R.Value1, -R.Value2);
      break;
    case uaInsert: DeleteChars(R.Value1); break;
    case uaBreakLine: JoinLines(); break;
    case uaJoinLines: BreakLine(); break;
    case uaDelete:
      if (IsColoured() && !R.Text2().empty()) InsertTextWithAttributes(R.Text1(), R.Text2());
      else InsertText(R.Text1());
      break;
    case uaReplaceAttrs:
      if (IsColoured()) {
        if (TStringItem* item = FStore->Item(R.Value1)) {
          const String& prev = R.Text2();
          if (item->Attrs.size() < static_cast<size_t>(R.Value2) + prev.size())
            item->Attrs.resize(static_cast<size_t>(R.Value2) + prev.size(), '\0');
          // The bytes put back are the step of the other direction.
          if (TUndoRecord* r = AddUndoStep(uaReplaceAttrs)) {
            r->Value1 = R.Value1;
            r->Value2 = R.Value2;
            r->SetText2(item->Attrs.substr(static_cast<size_t>(R.Value2), prev.size()));
          }
          std::copy(prev.begin(), prev.end(), item->Attrs.begin() + R.Value2);
          item->InvalidateAttrs();
          // Keeps the colouring below from recording its address marks as one more step; the step
          // for this change has been added already.
          FRestoringAttrs = true;
          ParseLines(R.Value1, R.Value1, false);
          FRestoringAttrs = false;
          // Reported as the change itself was, so that views measure and wrap the line again.
          LinesChanged(R.Value1, R.Value1);
        }
      }
      break;
  }
}

void TCustomMemoSource::Undo() {
  // Takes the newest group off one list and lets the primitives fill the other. Turning the
  // direction before the first step is what sends the new records there.
  TUndoList* list = FUndoDirection ? FRedoList : FUndoList;
  if (list->Count() == 0) return;
  bool redoing = FUndoDirection;
  FUndoDirection = !FUndoDirection;
  bool wasAbs = FAbsolutePositioning, wasUndoing = FUndoing, wasTrim = FNoTrimming;
  // Steps must run exactly as recorded: no hook, no cutting at the line's end and no trimming of
  // blanks, each of which would shift the steps that follow.
  FAbsolutePositioning = FUndoing = FNoTrimming = true;
  Integer reason = list->Last()->Reason;
  BeginUpdate(reason);
  FChangeFlags |= cfUndoRedo;
  try {
    while (list->Count() > 0) {
      Integer index = list->Count() - 1;
      TUndoRecord* last = list->Items(index);
      // Also with grouped undo, a change of reason ends the run, unless the step belongs to a
      // compound.
      if (last->Reason != reason && !last->InCompound) break;
      // A copy: the strings stay owned by the list until the record goes.
      TUndoRecord step = *last;
      String text1 = step.Text1(), text2 = step.Text2();
      step.Str1 = &text1;
      step.Str2 = &text2;
      ApplyUndoStep(step);
      // Undoing the step at the save point leaves the saved state behind. The index is about to be
      // reused by other steps, so it is dropped, and the text counts as modified from here on.
      if (!redoing && FSavePoint == index) {
        FSavePoint = -1;
        FModifiedBeyondUndo = true;
      }
      list->Delete(index);
      if (!step.GroupStart) continue;
      // With soGroupUndo neighbouring updates of the same reason go together, so letters typed one
      // by one vanish at once; attribute changes are taken back one at a time. A compound is not
      // left halfway.
      if ((FOptions.Contains(soGroupUndo) && reason != urAttributes) || step.InCompound) continue;
      break;
    }
  } catch (...) {
    FAbsolutePositioning = wasAbs;
    FNoTrimming = wasTrim;
    FSelectionMode = smNone;
    EndUpdate();
    FUndoing = wasUndoing;
    FUndoDirection = !FUndoDirection;
    throw;
  }
  FAbsolutePositioning = wasAbs;
  FNoTrimming = wasTrim;
  // The old bounds need not fit the restored text.
  FSelectionMode = smNone;
  // Still undoing while the update ends: the redo list stays.
  try {
    EndUpdate();
  } catch (...) {
    FUndoing = wasUndoing;
    FUndoDirection = !FUndoDirection;
    throw;
  }
  FUndoing = wasUndoing;
  FUndoDirection = !FUndoDirection;
  // No text change is left after the save point, so the text is as it was saved and the flag goes
  // off.
  if (FModified && !FModifiedBeyondUndo && !StepsChangedSince(FSavePoint)) {
    BeginUpdate(urModified);
    FModified = false;
    EndUpdate();
  }
}

// The same work with the direction turned: Undo then reads the redo list and its steps are
// recorded for undo. The direction is turned back on an exception too, or the two lists would stay
// exchanged.
void TCustomMemoSource::Redo() {
  FUndoDirection = !FUndoDirection;
  try {
    Undo();
  } catch (...) {
    FUndoDirection = !FUndoDirection;
    throw;
  }
  FUndoDirection = !FUndoDirection;
}

// ---------------------------------------------------------------------------
// Search and replace

IMPLEMENT_CLASS(TSearchOptions, p) {
  using O = TSearchOptions;
  p.Prop("CaseSensitive", &O::CaseSensitive);
  p.Prop("WholeWordsOnly", &O::WholeWordsOnly);
  p.Prop("RegularExpr", &O::RegularExpr);
  p.Prop("Direction", &O::Direction);
  p.Prop("Scope", &O::Scope);
  p.Prop("Origin", &O::Origin);
  p.Prop("PromptOnReplace", &O::PromptOnReplace);
  p.Prop("TextToFind", &O::TextToFind);
  p.Prop("ReplaceWith", &O::ReplaceWith);
  p.Prop("FirstSearch", &O::FirstSearch);
  p.Prop("InReplace", &O::InReplace);
  p.Prop("ReplaceAll", &O::ReplaceAll);
  p.Prop("ShowNotFound", &O::ShowNotFound);
}

// Only these three are reset; the text, direction and other choices stay as last used.
void TSearchOptions::SetDefaults() {
  Origin = soEntireScope;
  FirstSearch = true;
  ShowNotFound = true;
}

// Number is changed only when the dialog ends with OK. Text that is no number raises an exception,
// and the form is freed on that way as well.
bool InputLineNumber(const String& Caption, const String& Label, Integer HelpContext, Integer& Number,
                     const TMethodEvent<void(TObject* Sender, TCustomForm* Dialog)>& OnCreateDialog) {
  TInputLineForm* f = CreateInputLineForm(Caption, Label, HelpContext);
  bool ok = false;
  try {
    f->PropEdit->SetText(IntToStr(Number));
    OnCreateDialog(nullptr, f);
    ok = f->ShowModal() == mrOk;
    if (ok) Number = StrToInt(Trim(f->PropEdit->Text()));
  } catch (...) {
    f->Free();
    throw;
  }
  f->Free();
  return ok;
}

// The search commands keep their state here between calls, which is how SearchNext knows what to
// look for and whether a replace is under way.
TSearchOptions* GetSearchOptions() {
  return static_cast<TSearchOptions*>(GetOptionsInstance(TSearchOptions::StaticClass()));
}

TCustomForm* TCustomMemoSource::CreateSearchDialog() {
  auto* d = new TSrchDialog(Application);
  OnCreateDialog(this, d);
  return d;
}

TCustomForm* TCustomMemoSource::CreateReplaceDialog() {
  auto* d = new TReplDialog(Application);
  OnCreateDialog(this, d);
  return d;
}

bool TCustomMemoSource::DoSearchException(const String& Message) {
  bool handled = false;
  OnSearchException(this, Message, handled);
  return handled;
}

namespace {
// Runs a modal search dialog for Source; answers its modal result, or mrNone
// when the source went away meanwhile.
TModalResult RunSearchDialog(TCustomMemoSource* Source, TCustomForm* Dialog) {
  GSearchDialogSource = Source;
  TModalResult r;
  try {
    r = Dialog->ShowModal();
  } catch (...) {
    GSearchDialogSource = nullptr;
    Dialog->Free();
    throw;
  }
  Dialog->Free();
  // The source's destructor clears the variable. If that happened during the modal loop, the
  // answer is mrNone, and the caller must not touch the source any more.
  bool alive = GSearchDialogSource == Source;
  GSearchDialogSource = nullptr;
  return alive ? r : mrNone;
}

// A search message raised as an exception unless a handler took it.
void ReportSearch(TCustomMemoSource* Source, const String& Message) {
  if (!Source->DoSearchException(Message)) throw Exception(Message);
}

String Quoted(const String& Text) { return MultiplyChar(Text, '&', 1); }

// The hourglass for the duration, unless it shows already.
class TBusyCursor {
public:
  TBusyCursor() : FSaved(Screen ? Screen->Cursor() : crDefault) {
    if (Screen && FSaved != crHourGlass) Screen->SetCursor(crHourGlass);
  }
  ~TBusyCursor() {
    if (Screen && FSaved != crHourGlass) Screen->SetCursor(FSaved);
  }
  TBusyCursor(const TBusyCursor&) = delete;
  TBusyCursor& operator=(const TBusyCursor&) = delete;

private:
  TCursor FSaved;
};
}  // namespace

void TCustomMemoSource::ShowSearchDialog() {
  PrepareSearchOptions();
  if (RunSearchDialog(this, CreateSearchDialog()) == mrOk) Search();
}

void TCustomMemoSource::ShowReplaceDialog() {
  PrepareSearchOptions();
  TModalResult r = RunSearchDialog(this, CreateReplaceDialog());
  if (r == mrOk || r == mrAll) Replace();
}

void TCustomMemoSource::PrepareSearchOptions() {
  TSearchOptions* o = GetSearchOptions();
  if (FOptions.Contains(soFindTextAtCursor)) o->TextToFind = GetWordAtCaret();
  // The selection is proposed as scope only when the caret is in it or at one of its ends; one
  // left elsewhere in the text does not narrow the search.
  bool onEnd = (FCaret->X == FBlockBegin->X && FCaret->Y == FBlockBegin->Y) ||
               (FCaret->X == FBlockEnd->X && FCaret->Y == FBlockEnd->Y);
  o->Scope = HasSelection() && (IsCaretInSelection() || onEnd) ? ssSelectedText : ssGlobal;
}

void TCustomMemoSource::ToggleCaseSensitive() {
  TSearchOptions* o = GetSearchOptions();
  o->CaseSensitive = !o->CaseSensitive;
}

void TCustomMemoSource::ToggleRegularExpr() {
  TSearchOptions* o = GetSearchOptions();
  o->RegularExpr = !o->RegularExpr;
}

bool TCustomMemoSource::Search() {
  TSearchOptions* o = GetSearchOptions();
  o->FirstSearch = true;
  o->InReplace = false;
  o->ShowNotFound = true;
  Integer len;
  return FindText(len);
}

void TCustomMemoSource::Replace() {
  TSearchOptions* o = GetSearchOptions();
  o->FirstSearch = true;
  o->InReplace = true;
  o->ShowNotFound = true;
  DoReplace();
}

bool TCustomMemoSource::SearchNext() {
  TSearchOptions* o = GetSearchOptions();
  o->ShowNotFound = true;
  if (!HasSelection()) o->Scope = ssGlobal;
  // FindText clears FirstSearch once a search has begun, so until then there is nothing to repeat.
  if (o->FirstSearch) return false;
  if (o->InReplace) {
    DoReplace();
    return true;
  }
  Integer len;
  return FindText(len);
}

bool TCustomMemoSource::FindText(Integer& MatchLength) {
  TSearchOptions* o = GetSearchOptions();
  MatchLength = 0;
  FKeepSelection++;
  // Lowers the count on each way out, the early returns and exceptions included.
  struct TKeep {
    Integer& Count;
    ~TKeep() { Count--; }
  } keep{FKeepSelection};
  bool selected = o->Scope == ssSelectedText;
  if (selected && !HasSelection()) {
    if (o->FirstSearch) ReportSearch(this, DCMessage(SDCSearchBlockInvalid));
    return false;
  }
  BeginUpdate(urSearch);
  bool found = false;
  try {
    String text = o->TextToFind;
    // A text that itself holds a delimiter cannot be one whole word, so the option is switched
    // off, and stays off for the searches that follow.
    if (o->WholeWordsOnly && !o->RegularExpr)
      for (Char c : text)
        if (IsDelimiter(c)) {
          o->WholeWordsOnly = false;
          break;
        }
    Integer bx, by, ex, ey;
    NormalizedSelection(bx, by, ex, ey);
    bool block = FSelectionMode == smBlock;
    TStrings* lines = FLines;
    Integer x = FCaret->X, y = FCaret->Y;
    if (selected) {
      if (o->FirstSearch && o->Origin == soFromCursor && !IsCaretInSelection() &&
          !(FCaret->X == ex && FCaret->Y == ey)) {
        ReportSearch(this, DCMessage(SDCSearchOutsideBlock));
        EndUpdate();
        return false;
      }
      lines = FSelectedLines;
      y -= by;
      if (block || y == 0) x -= bx;
    }
    bool backward = o->Direction == sdBackward;
    // 1-based: forward from the character at the point, backward from the one before it.
    TDCPoint pos{backward ? x : x + 1, y};
    if (o->FirstSearch && o->Origin == soEntireScope) {
      if (!backward) pos = TDCPoint{1, 0};
      else {
        Integer last = std::max(lines->Count() - 1, 0);
        pos = TDCPoint{Length(lines->Strings(last)), last};
      }
    }
    // Cleared before the scan, so that a search without a result can be repeated as well.
    o->FirstSearch = false;
    TBusyCursor busy;
    Integer flags = (o->CaseSensitive ? soCaseSensitive : 0) | (o->WholeWordsOnly ? soWholeWords : 0) |
                    (backward ? soBackward : 0);
    if (o->RegularExpr) {
      TRegExpr expr(text, o->CaseSensitive);
      // Bare anchors match without width. Moving the start by one keeps the search from finding
      // the place it is standing at.
      if (text == "^" || text == "$" || text == "^$") pos.X += backward ? -1 : 1;
      TSearchMatcher matcher(&expr, &TRegExpr::MatchLine);
      TDCPoint start = pos;
      found = SearchStrings(text, lines, flags, pos, MatchLength, FDelimSet, matcher);
      if (found && !backward && MatchLength == 0 && pos == start) {
        // An empty match where the scan began: move on so that the next search advances.
        if (start.X > Length(lines->Strings(start.Y))) pos = TDCPoint{1, start.Y + 1};
        else pos = TDCPoint{start.X + 1, start.Y};
        found = pos.Y < lines->Count() && SearchStrings(text, lines, flags, pos, MatchLength, FDelimSet, matcher);
      }
    } else {
      found = SearchStrings(text, lines, flags, pos, MatchLength, FDelimSet);
    }
    if (!found) {
      if (o->ShowNotFound) {
        String message = Format(DCMessage(SDCSearchNotFound), Quoted(text));
        if (!DoSearchException(message)) MessageDlg(message, mtInformation, TMsgDlgButtons{mbOK}, 0);
      }
    } else {
      Integer fx = pos.X - 1, fy = pos.Y;
      if (selected) {
        if (block || fy == 0) fx += bx;
        fy += by;
      }
      // Top and bottom are the same line here, which IsPointInMatch takes as one line high.
      FMatchRect = TRect{fx, fy, fx + MatchLength, fy};
      if (FOptions.Contains(soSelectFoundText)) SetSelectionBounds(smStream, fx, fy, fx + MatchLength, fy);
      // The caret goes to the far side of the match in the search's direction, so the next search
      // starts beyond it. ReplaceOne counts on this place.
      SetCaret(backward ? fx : fx + MatchLength, fy);
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
  return found;
}

void TCustomMemoSource::DoReplace() {
  if (GetReadOnly()) return;
  TSearchOptions* o = GetSearchOptions();
  FKeepSelection++;
  try {
    if (!o->ReplaceAll) {
      bool replaced = ReplaceOne();
      o->ShowNotFound = false;
      // ReplaceAll can be on now although it was off before: the user answered All to the first
      // question.
      if (replaced && o->ReplaceAll) ReplaceLoop();
    } else {
      ReplaceLoop();
    }
  } catch (...) {
    FKeepSelection--;
    // Closes the updates opened for replacing all. Left open, they would keep the clients from
    // hearing of further changes.
    while (FReplaceUpdates > 0) {
      FReplaceUpdates--;
      EndUpdate();
    }
    throw;
  }
  FKeepSelection--;
  // The override was set for the replaced text only; later typing takes its attribute from the
  // neighbouring character again.
  if (IsColoured()) AttributeToExtend = -1;
}

// Finds the next match and replaces it if the user agrees. True means that the loop may go on,
// which includes a match skipped with No; false means nothing found, cancelled or read-only.
bool TCustomMemoSource::ReplaceOne() {
  if (GetReadOnly()) return false;
  TSearchOptions* o = GetSearchOptions();
  Integer len;
  if (!FindText(len)) return false;
  TModalResult answer = mrYes;
  if (o->PromptOnReplace)
    answer = MessageDlg(Format(DCMessage(SDCReplaceThis), Quoted(o->TextToFind)), mtConfirmation,
                        TMsgDlgButtons{mbYes, mbNo, mbCancel, mbAll}, 0);
  if (answer == mrCancel || answer == mrNone) return false;
  if (answer == mrNo) return true;
  if (answer == mrAll) {
    o->PromptOnReplace = false;
    o->ReplaceAll = true;
    // This update stays open on return, counted in FReplaceUpdates, and ReplaceLoop closes it when
    // the remaining matches are done.
    BeginUpdate(urReplace);
    FReplaceUpdates++;
  }
  bool was = FAbsolutePositioning;
  FAbsolutePositioning = true;
  BeginUpdate(urReplace);
  try {
    bool backward = o->Direction == sdBackward;
    const String& with = o->ReplaceWith;
    // Searching backward, the caret stands before the match and stays there, so the scan goes on
    // to its left. Forward it stands behind the match, goes back over it and ends behind the new
    // text, which is therefore not searched again.
    if (backward) {
      DeleteChars(len);
      if (!with.empty()) InsertText(with);
    } else {
      MoveCaret(0, -len);
      if (IsColoured()) {
        String attrs = GetLineAttributes(FCaret->Y);
        // The replacement takes the attribute of the first character it replaces, which has to be
        // read before that is deleted.
        AttributeToExtend = FCaret->X < Length(attrs) ? static_cast<unsigned char>(attrs[FCaret->X]) : -1;
      }
      DeleteChars(len);
      if (!with.empty()) {
        InsertText(with);
        MoveCaret(0, Length(with));
      }
    }
  } catch (...) {
    EndUpdate();
    FAbsolutePositioning = was;
    throw;
  }
  EndUpdate();
  FAbsolutePositioning = was;
  return true;
}

void TCustomMemoSource::ReplaceLoop() {
  TSearchOptions* o = GetSearchOptions();
  bool prompting = o->PromptOnReplace;
  if (!prompting) {
    // One update around the whole run: the clients are told once, and a single Undo takes back the
    // replacements together.
    BeginUpdate(urReplace);
    FReplaceUpdates++;
  }
  {
    std::unique_ptr<TBusyCursor> busy(prompting ? nullptr : new TBusyCursor);
    while (ReplaceOne()) {
      // After a first success, running out of matches is the normal end and needs no message.
      o->ShowNotFound = false;
      if (!busy && !o->PromptOnReplace) busy.reset(new TBusyCursor);
    }
  }
  // Still asking means that no update was left open, so there is nothing to close.
  if (o->PromptOnReplace) return;
  // Cleared before the updates close, so that the last match does not stay marked.
  FMatchRect = TRect();
  while (FReplaceUpdates > 0) {
    FReplaceUpdates--;
    EndUpdate();
  }
}
