/*
 * Supplies the toolkit's shared groundwork: named collections, notifier lists, string searching,
 * copying of published properties, component streaming, and registries for classes, parameters,
 * options and key bindings. Settings travel from an options object through TransferProperties to
 * single registry values, while collections go as text through TRegistryStream and the long-value
 * functions. The registry functions share one TRegistry and open and close its key around each
 * value. The class registries, option masters and broadcast listeners are process-wide lists
 * without locking, made on first use. The masters are saved and freed by an exit handler whose
 * place in the shutdown order matters.
 */
#include "toolkit/dcsystem.h"

#include <cstdlib>

#include "platform/WinApi.h"
#include "toolkit/dcconsts.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <map>

// Streams name the holder "PersHolder"; a holder is always read into a given
// instance, so texts that name it "TPersHolder" read as well.
TClass TPersHolder::StaticClass() {
  // Built on the first call, so the registration below works at whatever point of start-up it
  // runs.
  static const TClassInfo info(
      "PersHolder", TPersHolder::inherited::StaticClass(),
      [](TClassInfo& ci) {
        TPublisher<TPersHolder> pub(ci);
        TPersHolder::Publish(pub);
      },
      typinfo_detail::NewDefaultFn<TPersHolder>(), typinfo_detail::NewOwnedFn<TPersHolder>(),
      typinfo_detail::NewItemFn<TPersHolder>());
  return &info;
}
// The constant exists for its side effect: the class is registered while statics are initialised.
[[maybe_unused]] static const bool PersHolderRegistered =
    (typinfo_detail::AutoRegisterClass(TPersHolder::StaticClass()), true);
void TPersHolder::Publish(TPublisher<TPersHolder>& p) { p.Prop("P", &TPersHolder::P, &TPersHolder::SetP); }
IMPLEMENT_CLASS(TDCNamedItem, p) { p.Prop("Name", &TDCNamedItem::Name, &TDCNamedItem::SetName); }
IMPLEMENT_CLASS(TCustomDCNamedItems, p) {}
IMPLEMENT_CLASS(TDCNamedItems, p) {}
IMPLEMENT_CLASS(TNotifierListItem, p) {}
IMPLEMENT_CLASS(TNotifierList, p) {}
IMPLEMENT_CLASS(TMessageAnswer, p) {}

Char ListColumnMarker = '~';

// ---------------------------------------------------------------------------
// Named collections

void TDCNamedItem::Assign(TPersistent* Source) {
  // Copies through the published list, so value properties published by a subclass are carried
  // over without code here. Sources of other classes go to the base.
  if (auto* src = dynamic_cast<TDCNamedItem*>(Source)) {
    CopyProperties(src, this);
    return;
  }
  TCollectionItem::Assign(Source);
}

String TDCNamedItem::DisplayName() { return FName.empty() ? TCollectionItem::DisplayName() : FName; }

void TDCNamedItem::SetDisplayName(const String& Value) { SetName(Value); }

void TDCNamedItem::SetName(const String& Value) {
  // An equal name, compared with case, returns before Changed, so no change events fire.
  if (Value == FName) return;
  FName = Value;
  Changed();
}

// Registers for the owner's end, since the collection may outlive the object it belongs to.
TCustomDCNamedItems::TCustomDCNamedItems(TPersistent* AOwner, TClass ItemClass)
    : TCollection(ItemClass), FOwnerNotify(this, &TCustomDCNamedItems::OwnerFreed), FOwner(AOwner) {
  RegisterFreeNotification(static_cast<TObject*>(AOwner), FOwnerNotify);
}

TCustomDCNamedItems::~TCustomDCNamedItems() {
  UnregisterFreeNotification(static_cast<TObject*>(FOwner), FOwnerNotify);
}

// Runs when the owner is freed. Clearing FOwner keeps the destructor from using the old pointer.
void TCustomDCNamedItems::OwnerFreed(Pointer P) {
  UnregisterFreeNotification(P, FOwnerNotify);
  FOwner = nullptr;
}

// Item is passed on as received. By the collection's convention nullptr means that more than one
// item may have changed, so OnItemChange handlers must accept it.
void TCustomDCNamedItems::Update(TCollectionItem* Item) {
  TCollection::Update(Item);
  if (OnChange) OnChange(this);
  if (OnItemChange) OnItemChange(this, Item);
}

// Ignores case and returns the first match, or -1. Items that are not TDCNamedItem are passed
// over.
Integer TCustomDCNamedItems::IndexOfName(const String& Name) const {
  for (Integer i = 0; i < Count(); i++)
    if (auto* item = dynamic_cast<TDCNamedItem*>(Items(i)); item && AnsiSameText(item->Name(), Name)) return i;
  return -1;
}

TDCNamedItem* TCustomDCNamedItems::FindItem(const String& Name) const {
  Integer i = IndexOfName(Name);
  // The static_cast holds because IndexOfName returns only positions whose item passed its
  // dynamic_cast.
  return i < 0 ? nullptr : static_cast<TDCNamedItem*>(Items(i));
}

// ---------------------------------------------------------------------------
// Notifier lists

TNotifierList::TNotifierList() : FItems(new TCollection(TNotifierListItem::StaticClass())) {}

TNotifierList::~TNotifierList() { delete FItems; }

// Removing first keeps a method from being listed twice. A method added again moves to the end and
// is then called first, because Notify starts with the last item.
void TNotifierList::Add(const TDCNotifyProc& Method) {
  Remove(Method);
  static_cast<TNotifierListItem*>(FItems->Add())->Method = Method;
}

void TNotifierList::Remove(const TDCNotifyProc& Method) {
  for (Integer i = 0; i < FItems->Count(); i++)
    if (static_cast<TNotifierListItem*>(FItems->Items(i))->Method == Method) {
      FItems->Delete(i);
      return;
    }
}

// Drops the handlers bound to Instance. Going downwards keeps the positions still to be visited
// valid after a deletion.
void TNotifierList::RemoveObject(TObject* Instance) {
  for (Integer i = FItems->Count() - 1; i >= 0; i--)
    if (static_cast<TNotifierListItem*>(FItems->Items(i))->Method.Data() == Instance) FItems->Delete(i);
}

void TNotifierList::Notify(TObject* Sender, NativeInt Arg1, NativeInt Arg2) {
  Integer i = FItems->Count() - 1;
  while (i >= 0) {
    // A copy: the handler may free its own item.
    TDCNotifyProc method = static_cast<TNotifierListItem*>(FItems->Items(i))->Method;
    method(Sender, Arg1, Arg2);
    // A handler may have shortened the list, so the index is cut to the new count: at i = 4 with
    // two items left, item 1 comes next.
    i = std::min(i, FItems->Count()) - 1;
  }
}

namespace {
// Reaches the protected Notification of any component.
struct TNotificationAccess : TComponent {
  // Naming the protected member through the derived struct is allowed and yields a pointer that
  // fits any TComponent. The call stays virtual, so the target's own override runs.
  static void Send(TComponent* Target, TComponent* Sender, TOperation Operation) {
    (Target->*(&TNotificationAccess::Notification))(Sender, Operation);
  }
};
}  // namespace

// Handlers not bound to a component are passed over. A component with two handlers is told twice
// unless it removes them when first told; the index is cut as in Notify for that case.
void TNotifierList::SendRemoveNotification(TComponent* Sender) {
  Integer i = FItems->Count() - 1;
  while (i >= 0) {
    TObject* data = static_cast<TNotifierListItem*>(FItems->Items(i))->Method.Data();
    if (auto* c = dynamic_cast<TComponent*>(data)) TNotificationAccess::Send(c, Sender, opRemove);
    i = std::min(i, FItems->Count()) - 1;
  }
}

// ---------------------------------------------------------------------------
// Integers and calls

Integer MaxOfArray(const std::vector<Integer>& Values) {
  // An empty vector makes at() throw std::out_of_range, so callers must pass at least one value.
  Integer result = Values.at(0);
  for (Integer v : Values) result = std::max(result, v);
  return result;
}

Integer MaxOfArray(std::initializer_list<Integer> Values) { return MaxOfArray(std::vector<Integer>(Values)); }

Integer CallProc(const TDCProc& Proc) { return Proc(); }

Integer CallWithParam(NativeInt Param, const TDCParamProc& Proc) { return Proc(Param); }

// ---------------------------------------------------------------------------
// Strings

void AssignStr(String& Dest, const String& Source) { Dest = Source; }

void AppendStr(String& Dest, const String& S) { Dest += S; }

// Finds the last occurrence that begins at or before Start, counting from 1, and returns 0 for
// none. In "abcab", "ab" is found at 4 from Start 5, but at 1 from Start 3. A Start beyond the
// last possible position is lowered to it.
Integer BackPosEx(const String& SubStr, const String& S, Integer Start) {
  if (SubStr.empty() || S.empty() || S.size() < SubStr.size() || Start < 1) return 0;
  size_t from = std::min<size_t>(static_cast<size_t>(Start - 1), S.size() - SubStr.size());
  size_t p = S.rfind(SubStr, from);
  return p == String::npos ? 0 : static_cast<Integer>(p + 1);
}

// Only the blank character counts, not tabs. "  ab" gives 3; a string of nothing but blanks gives
// its length plus 1, so an empty one gives 1.
Integer FirstNonBlankPos(const String& S) {
  size_t p = S.find_first_not_of(' ');
  return p == String::npos ? static_cast<Integer>(S.size()) + 1 : static_cast<Integer>(p + 1);
}

// Count is the number of extra copies: with Count 1 each Ch is doubled, so a'b becomes a''b for
// the quote character. Zero or less returns S unchanged.
String MultiplyChar(const String& S, Char Ch, Integer Count) {
  if (Count <= 0) return S;
  String result;
  result.reserve(S.size());
  for (char c : S) {
    if (c == Ch) result.append(static_cast<size_t>(Count) + 1, c);
    else result += c;
  }
  return result;
}

String RemoveChars(const String& S, const TDCCharSet& CharSet) {
  String result;
  result.reserve(S.size());
  for (char c : S)
    if (!CharSet.Contains(c)) result += c;
  return result;
}

// Returns an extended copy. Without case sensitivity both forms of each letter go in, so "aB" adds
// a, A, b and B.
TDCCharSet AddCharsToSet(const TDCCharSet& CharSet, const String& S, bool CaseSensitive) {
  TDCCharSet result = CharSet;
  result.Include(S);
  if (!CaseSensitive) {
    result.Include(AnsiUpperCase(S));
    result.Include(AnsiLowerCase(S));
  }
  return result;
}

String Spaces(Integer N) { return N > 0 ? String(static_cast<size_t>(N), ' ') : String(); }

// Pads with blanks up to N characters; a string already that long is not cut.
void PadRight(String& S, Integer N) {
  if (N > 0 && S.size() < static_cast<size_t>(N)) S.append(static_cast<size_t>(N) - S.size(), ' ');
}

// Old serves only for its length: whatever stands at Index is removed without being compared, so
// the caller must know that Old is there.
void ReplaceStrAt(String& S, Integer Index, const String& Old, const String& New) {
  Delete(S, Index, Length(Old));
  Insert(New, S, Index);
}

// Puts a tilde before the extension and keeps the dot plus three characters: "unit.pas" becomes
// "unit.~pa", "main.c" becomes "main.~c". A name without an extension gets ".~" added.
String GetBackupFileName(const String& FileName) {
  String ext = ExtractFileExt(FileName);
  String base = FileName.substr(0, FileName.size() - ext.size());
  if (ext.empty()) return FileName + ".~";
  return base + ("." + ("~" + ext.substr(1))).substr(0, 4);
}

// Reads one length byte and that many characters, then leaves P behind them: the bytes 3, a, b, c
// move it on by 4. The caller must ensure that the whole string is readable, as no end is passed
// in.
void ReadShortString(const Byte*& P, String& S) {
  Byte len = *P++;
  S.assign(reinterpret_cast<const char*>(P), len);
  P += len;
}

// Numbers outside 0 to 31 give an empty string, as do the blank entries of the table.
String VarTypeName(Integer VType) {
  static const char* const names[32] = {
      "",        "",        "Smallint", "Longint", "Single",  "Double",   "Currency", "TDateTime",
      "PWideChar", "Pointer", "Integer",  "WordBool", "Variant", "Pointer",  "PWideChar", "",
      "ShortInt", "Byte",    "Word",     "Cardinal", "Variant", "Variant",  "Integer",  "Cardinal",
      "Variant", "HResult", "Pointer",  "Variant",  "Variant", "Variant",  "PChar",    "PWideChar"};
  return VType >= 0 && VType < 32 ? String(names[VType]) : String();
}

String ClsidToString(const TDCGUID& ClassID) {
  String s = Format("{%.8X-%.4X-%.4X-", {ClassID.D1, ClassID.D2, ClassID.D3});
  for (int i = 0; i < 8; i++) {
    // The fourth group holds only the first two bytes of D4; the other six form the last group.
    if (i == 2) s += '-';
    s += IntToHex(static_cast<Integer>(ClassID.D4[i]), 2);
  }
  return s + "}";
}

// ---------------------------------------------------------------------------
// String lists

void StringsFromArray(TStrings* Strings, const std::vector<String>& Values) {
  // The update bracket must be closed on failure too, or the list would stay locked against change
  // events.
  Strings->BeginUpdate();
  try {
    Strings->Clear();
    for (const String& s : Values) Strings->Add(s);
  } catch (...) {
    Strings->EndUpdate();
    throw;
  }
  Strings->EndUpdate();
}

void StringsFromArray(TStrings* Strings, std::initializer_list<String> Values) {
  StringsFromArray(Strings, std::vector<String>(Values));
}

// The caller owns the list. Positions in it are not stable, since an addition goes to its sorted
// place.
TStringList* CreateSortedStringList() {
  auto* list = new TStringList();
  list->SetSorted(true);
  return list;
}

// Frees the attached objects but keeps the strings. Each slot is cleared before its object is
// freed, so the list holds no stale pointer if the destructor looks at it.
void FreeStringsObjects(TStrings* Strings) {
  if (!Strings) return;
  for (Integer i = Strings->Count() - 1; i >= 0; i--) {
    TObject* obj = Strings->Objects(i);
    Strings->SetObjects(i, nullptr);
    FreeObject(obj);
  }
}

// Like FreeStringsObjects, but goes from first to last and removes the strings as well.
void ClearStringsObjects(TStrings* Strings) {
  if (!Strings) return;
  for (Integer i = 0; i < Strings->Count(); i++) {
    TObject* obj = Strings->Objects(i);
    Strings->SetObjects(i, nullptr);
    FreeObject(obj);
  }
  Strings->Clear();
}

void FreeStringsAndObjects(TStrings*& Strings) {
  if (!Strings) return;
  TStrings* s = Strings;
  // The caller's variable is cleared first, so code run by the objects' destructors does not find
  // the list through it.
  Strings = nullptr;
  FreeStringsObjects(s);
  s->Free();
}

void FreeMemList(TList*& List) {
  if (!List) return;
  TList* list = List;
  List = nullptr;
  // The items are raw blocks and must come from malloc or its relatives; no destructor runs for
  // them.
  for (Integer i = 0; i < list->Count(); i++) std::free(list->Items(i));
  list->Free();
}

// Deletes from Strings what Reference does not hold, and leaves Reference alone. Going downwards
// keeps the remaining indexes right after a deletion.
void KeepCommonStrings(TStrings* Reference, TStrings* Strings) {
  for (Integer i = Strings->Count() - 1; i >= 0; i--)
    if (Reference->IndexOf(Strings->Strings(i)) < 0) Strings->Delete(i);
}

// Item is freed whatever Remove returns, even when the list did not hold it. The index serves only
// as information, since Item is gone by then.
Integer RemoveAndFree(TCustomSortedList* List, TObject* Item) {
  Integer index = List->Remove(Item);
  FreeObject(Item);
  return index;
}

// ---------------------------------------------------------------------------
// Searching string lists

namespace {

String TrimTrailingBlanks(const String& S) {
  size_t end = S.size();
  while (end > 0 && S[end - 1] == ' ') end--;
  return S.substr(0, end);
}

// Word bounds around a hit at column X (1-based) of Line.
void WordBounds(const String& Line, Integer X, const TDCCharSet& Delimiters, Integer& WordStart, Integer& WordEnd) {
  // WordEnd is the column of the word's last character, not the one after it. With blank as
  // delimiter, column 5 of "foo bar" gives 5 and 7. At the line's ends the loops stop without
  // needing a delimiter.
  WordStart = X;
  while (WordStart > 1 && !Delimiters.Contains(Line[WordStart - 2])) WordStart--;
  WordEnd = X;
  while (WordEnd < Length(Line) && !Delimiters.Contains(Line[WordEnd])) WordEnd++;
}

}  // namespace

bool SearchStrings(const String& Text, TStrings* Strings, Integer Options, TDCPoint& Pos, Integer& MatchLength,
                   const TDCCharSet& Delimiters, const TSearchMatcher& Matcher) {
  // Preset to the text's length, which is what the plain search matches; it is set even when
  // nothing is found.
  MatchLength = Length(Text);
  if (Text.empty() || !Strings || Strings->Count() == 0) return false;
  const bool useMatcher = Matcher.Assigned();
  // Case is folded here only for the plain search. A matcher receives the text and the line as
  // they are and has to deal with case itself.
  const bool upper = !(Options & soCaseSensitive) && !useMatcher;
  const bool wholeWords = (Options & soWholeWords) != 0;
  const String sought = upper ? AnsiUpperCase(Text) : Text;
  const Integer count = Strings->Count();

  // Trailing blanks are cut before the search, so a text ending in a blank cannot match at the end
  // of a line. As only the tail goes, the columns found still hold for the stored line.
  auto lineAt = [&](Integer y) {
    String line = TrimTrailingBlanks(Strings->Strings(y));
    return upper ? AnsiUpperCase(line) : line;
  };
  // A hit at X passes unless whole words are asked for and it is not one.
  auto wordTest = [&](const String& line, Integer x, Integer& wordStart, Integer& wordEnd) {
    if (!wholeWords || x <= 0) return true;
    // The hit must begin its word and be exactly as long. "cat" in "concat" lies at column 4, but
    // the word begins at 1, so it fails. The bounds go back to the caller, which uses them to skip
    // the rejected word.
    WordBounds(line, x, Delimiters, wordStart, wordEnd);
    return wordStart == x && wordEnd - wordStart + 1 == MatchLength;
  };

  // The next hit in Line from column X in the search direction; 0 when none.
  const bool backward = (Options & soBackward) != 0;
  auto findIn = [&](const String& line, Integer x) {
    if (!useMatcher) return backward ? BackPosEx(sought, line, x) : PosEx(sought, line, x);
    // An empty line searched backward arrives with x = 0, while columns given to the matcher start
    // at 1.
    Integer hit = std::max(x, 1);
    return Matcher(Text, line, hit, MatchLength, backward) ? hit : 0;
  };
  auto found = [&](Integer x, Integer y) {
    Pos.X = x;
    Pos.Y = y;
    return true;
  };

  if (!backward) {
    // Pos.X applies to the first line only; later lines start at column 1. Lines count from 0 and
    // columns from 1, and lower starts are raised to those. A start beyond the line's end moves on
    // to the next line.
    for (Integer y = std::max(Pos.Y, 0), x = std::max(Pos.X, 1); y < count; y++, x = 1) {
      String line = lineAt(y);
      // An empty line is still offered to a matcher at column 1.
      while (x <= Length(line) || (useMatcher && line.empty() && x == 1)) {
        Integer hit = findIn(line, x);
        if (hit <= 0) break;
        Integer wordStart = hit, wordEnd = hit;
        if (wordTest(line, hit, wordStart, wordEnd)) return found(hit, y);
        // After a rejected hit the search resumes at the end of its word. For "cat" in "concat
        // cat", the hit at 4 lies in the word from 1 to 6, so x becomes 6 and the next hit, at 8,
        // passes. The result is greater than hit, so the loop advances.
        x = wordEnd > hit ? wordEnd : hit + 1;
        // An empty line is offered to the matcher once; a rejected hit there must not repeat.
        if (line.empty()) break;
      }
    }
    return false;
  }

  // A start line past the end is lowered to the last line. The variable first limits Pos.X to the
  // starting line; the lines above are searched from their last column.
  for (Integer y = std::min(Pos.Y, count - 1), first = 1; y >= 0; y--, first = 0) {
    String line = lineAt(y);
    Integer x = first ? std::min(Pos.X, Length(line)) : Length(line);
    while (x >= 1 || (useMatcher && line.empty())) {
      Integer hit = findIn(line, x);
      if (hit <= 0) break;
      Integer wordStart = hit, wordEnd = hit;
      if (wordTest(line, hit, wordStart, wordEnd)) return found(hit, y);
      // Continues before the word just rejected. For "cat" in "cat concat", the hit at 8 lies in
      // the word that begins at 5, so x becomes 4 and the hit at 1 is found. The x - 1 term
      // guarantees progress if a hit lies beyond x.
      x = std::min(hit == wordStart ? hit - 1 : wordStart - 1, x - 1);
      if (line.empty()) break;
    }
  }
  return false;
}

bool SearchStringsCase(const String& Text, TStrings* Strings, bool CaseSensitive, TDCPoint& Pos,
                       const TDCCharSet& Delimiters) {
  Integer matchLength;
  // Whole words are not asked for here, so Delimiters has no effect on the result. The match
  // length is dropped.
  return SearchStrings(Text, Strings, CaseSensitive ? soCaseSensitive : 0, Pos, matchLength, Delimiters);
}

bool SearchStringsFromStart(const String& Text, TStrings* Strings, bool CaseSensitive, TDCPoint& Pos,
                            const TDCCharSet& Delimiters) {
  Pos = TDCPoint{1, 0};
  return SearchStringsCase(Text, Strings, CaseSensitive, Pos, Delimiters);
}

// ---------------------------------------------------------------------------
// Published properties

namespace {

bool IsOrdinalKind(TTypeKind Kind) {
  return Kind == tkInteger || Kind == tkChar || Kind == tkEnumeration || Kind == tkSet || Kind == tkWChar ||
         Kind == tkInt64;
}

bool IsStringKind(TTypeKind Kind) { return Kind == tkString || Kind == tkLString || Kind == tkWString; }

// Value kinds that CopyProperties carries over.
bool IsValueKind(TTypeKind Kind) {
  // Class and method properties are not among these kinds, so callers must handle them separately.
  return IsOrdinalKind(Kind) || Kind == tkFloat || IsStringKind(Kind) || Kind == tkVariant;
}

}  // namespace

// Returns Unassigned for a null argument or a kind it does not handle, instead of raising.
Variant GetPropValue(TObject* Instance, const TPropInfo* PropInfo) {
  if (!Instance || !PropInfo) return Unassigned();
  TTypeKind kind = PropInfo->Kind();
  if (IsOrdinalKind(kind)) {
    Int64 v = GetOrdProp(Instance, PropInfo);
    // An Int64 property keeps its full width only when it needs it: 3000000000 stays 64 bits wide,
    // while 5 becomes an ordinary Integer variant.
    if (kind == tkInt64 && (v < INT32_MIN || v > INT32_MAX)) return Variant(static_cast<long long>(v));
    return Variant(static_cast<Integer>(v));
  }
  if (kind == tkFloat) return Variant(GetFloatProp(Instance, PropInfo));
  if (IsStringKind(kind)) return Variant(GetStrProp(Instance, PropInfo));
  if (kind == tkVariant) return GetVariantProp(Instance, PropInfo);
  return Unassigned();
}

// Converts Value to the property's kind, so source and target types may differ. A null argument or
// a kind not handled here changes nothing.
void SetPropValue(TObject* Instance, const TPropInfo* PropInfo, const Variant& Value) {
  if (!Instance || !PropInfo) return;
  TTypeKind kind = PropInfo->Kind();
  if (IsOrdinalKind(kind)) {
    Int64 v;
    // Text must be a number: StrToInt64 raises on anything else, including the name of an
    // enumeration value.
    if (VarIsStr(Value)) v = StrToInt64(Value.AsString());
    else if (Value.VType() == varBoolean) v = Value.AsBoolean() ? 1 : 0;
    else v = Value.AsInt64();
    SetOrdProp(Instance, PropInfo, v);
  } else if (kind == tkFloat) {
    SetFloatProp(Instance, PropInfo, Value.AsDouble());
  } else if (IsStringKind(kind)) {
    SetStrProp(Instance, PropInfo, VarToStr(Value));
  } else if (kind == tkVariant) {
    SetVariantProp(Instance, PropInfo, Value);
  }
}

void SetPropValueByName(TObject* Instance, const String& Name, const Variant& Value) {
  if (!Instance) return;
  // A name that Instance does not publish is ignored.
  if (const TPropInfo* p = GetPropInfo(Instance, Name)) SetPropValue(Instance, p, Value);
}

// With StoredOnly, properties whose stored condition is false are left out. Data is handed to the
// callback untouched.
void EnumProperties(TObject* Instance, TTypeKinds Kinds, bool StoredOnly, const TEnumPropProc& Callback,
                    Pointer Data) {
  if (!Instance) return;
  for (const TPropInfo* p : GetPropList(Instance, Kinds)) {
    if (StoredOnly && !IsStoredProp(Instance, p)) continue;
    Callback(Data, Instance, p);
  }
}

namespace {

// Leaves Dest alone unless both sides have a property of this name with a value kind and the
// target can be written. The kinds need not agree, as SetPropValue converts.
void CopyOneProperty(TObject* Source, TObject* Dest, const TPropInfo* From) {
  if (!IsValueKind(From->Kind())) return;
  const TPropInfo* to = GetPropInfo(Dest, From->Name);
  if (!to || !IsValueKind(to->Kind()) || !to->IsWritable()) return;
  SetPropValue(Dest, to, GetPropValue(Source, From));
}

}  // namespace

// Source and Dest may be of different classes; properties without a counterpart are skipped. Class
// properties are not copied here, which is why TOptionExt::Assign handles them in a loop of its
// own.
void CopyProperties(TObject* Source, TObject* Dest, TStrings* Except) {
  if (!Source || !Dest || Source == Dest) return;
  for (const TPropInfo* p : GetPropList(Source)) {
    if (Except && Except->IndexOf(p->Name) >= 0) continue;
    CopyOneProperty(Source, Dest, p);
  }
}

void CopyPropsByName(TObject* Source, TObject* Dest, const String& Names) {
  if (!Source || !Dest || Source == Dest) return;
  size_t start = 0;
  // "Caption, Font" is cut at the comma and trimmed, giving "Caption" and then "Font". The test
  // allows start to equal the length, so after a trailing comma one empty name is read and
  // skipped.
  while (start <= Names.size()) {
    size_t comma = Names.find(',', start);
    String name = Trim(Names.substr(start, comma == String::npos ? String::npos : comma - start));
    if (!name.empty())
      if (const TPropInfo* p = GetPropInfo(Source, name)) {
        if (p->Kind() == tkClass) {
          // Sub-objects are assigned.
          auto* from = dynamic_cast<TPersistent*>(GetObjectProp(Source, p));
          auto* to = GetPropInfo(Dest, name) ? dynamic_cast<TPersistent*>(GetObjectProp(Dest, name)) : nullptr;
          // Assign copies the content, so Dest keeps its own sub-object. If either side is
          // missing, nothing is copied.
          if (from && to) to->Assign(from);
        } else {
          CopyOneProperty(Source, Dest, p);
        }
      }
    if (comma == String::npos) break;
    start = comma + 1;
  }
}

String GetObjectNamePath(TPersistent* Obj) { return Obj ? Obj->GetNamePath() : String(); }

namespace {
std::map<TClass, String>& ClassUnits() {
  // Allocated once and not destroyed, so it remains usable while other statics are torn down.
  static auto* units = new std::map<TClass, String>;
  return *units;
}
}  // namespace

void RegisterClassUnit(TClass Class, const String& UnitName) {
  if (Class) ClassUnits()[Class] = UnitName;
}

String GetObjectUnitName(TObject* Obj) {
  if (!Obj) return String();
  // Looks for the exact class; a descendant of a registered class yields an empty string unless it
  // was registered itself.
  auto it = ClassUnits().find(Obj->ClassType());
  return it == ClassUnits().end() ? String() : it->second;
}

String GetObjectCaption(TPersistent* Obj, const String& Name) {
  if (!Obj) return String();
  // An empty Name is replaced by the name path, so a button may give "Button1: TButton".
  String n = Name.empty() ? Obj->GetNamePath() : Name;
  return n + ": " + Obj->ClassName();
}

// Counts up from 1 until neither Owner nor an owner above it knows the name: with Button1 and
// Button2 taken, "Button" gives "Button3". Without an owner there is nothing to compare with, and
// the number is 1.
String UniqueComponentName(TComponent* Owner, const String& Base) {
  if (!Owner) return Base + "1";
  for (Integer n = 1;; n++) {
    String name = Base + IntToStr(n);
    bool used = false;
    for (TComponent* o = Owner; o && !used; o = o->Owner())
      if (o->FindComponent(name)) used = true;
    if (!used) return name;
  }
}

void EnumComponentNames(TComponent* Owner, TComponent* Root, TClass ClassRef, const TEnumNameProc& Callback,
                        Pointer Data) {
  if (!Owner) return;
  for (Integer i = 0; i < Owner->ComponentCount(); i++) {
    TComponent* c = Owner->Components(i);
    // Unnamed components are skipped, as they could not be referred to by name. A null ClassRef
    // admits all classes.
    if (c->Name().empty() || (ClassRef && !c->InheritsFrom(ClassRef))) continue;
    // Components of Root are reported by plain name, those of another owner as "Owner.Component".
    Callback(Data, Owner == Root ? c->Name() : Owner->Name() + "." + c->Name());
  }
}

// The test goes by name: if a class of that name is registered, ClassRef is not, even when the two
// differ.
void RegisterClassOnce(TClass ClassRef) {
  if (ClassRef && !GetClass(ClassRef->Name)) RegisterClass(ClassRef);
}

// ---------------------------------------------------------------------------
// Component streams

void WriteComponentToStream(TStream* Stream, TPersistent* Instance) {
  if (auto* c = dynamic_cast<TComponent*>(Instance)) {
    Stream->WriteComponent(c);
    return;
  }
  TPersHolder holder(nullptr);
  holder.SetP(Instance);
  Stream->WriteComponent(&holder);
}

void ReadComponentFromStream(TStream* Stream, TPersistent* Instance) {
  BeginGlobalLoading();
  try {
    if (auto* c = dynamic_cast<TComponent*>(Instance)) {
      Stream->ReadComponent(c);
    } else {
      TPersHolder holder(nullptr);
      holder.SetP(Instance);
      Stream->ReadComponent(&holder);
    }
    // Must run inside the loading bracket and only after a successful read, since it tells the
    // components read that they are complete. EndGlobalLoading follows in either case, or the
    // bracket would stay open.
    NotifyGlobalLoading();
  } catch (...) {
    EndGlobalLoading();
    throw;
  }
  EndGlobalLoading();
}

void SaveComponentToTextStream(TStream* Stream, TPersistent* Instance) {
  TMemoryStream binary;
  WriteComponentToStream(&binary, Instance);
  // Writing left the position at the end; without the rewind the conversion would find nothing to
  // read.
  binary.SetPosition(0);
  ObjectBinaryToText(&binary, Stream);
}

void LoadComponentFromTextStream(TStream* Stream, TPersistent* Instance) {
  TMemoryStream binary;
  // The whole text is converted first, so malformed text raises before Instance has been touched.
  ObjectTextToBinary(Stream, &binary);
  binary.SetPosition(0);
  ReadComponentFromStream(&binary, Instance);
}

// ---------------------------------------------------------------------------
// Design-time class registries

Integer DCCurrentGroup = 0;

IMPLEMENT_CLASS(TPackagedCollectionItem, p) {}
IMPLEMENT_CLASS(TClassItem, p) {}
IMPLEMENT_CLASS(TClassItems, p) {}
IMPLEMENT_CLASS(TClassEditorInfo, p) {}
IMPLEMENT_CLASS(TPopupClassInfo, p) {}
IMPLEMENT_CLASS(TEditClassInfo, p) {}
IMPLEMENT_CLASS(TEditSourceClassInfo, p) {}

// Compares for the exact class; ancestors do not count.
TClassItem* TClassItems::FindClassItem(TClass ItemClass) const {
  for (Integer i = 0; i < Count(); i++)
    if (auto* item = static_cast<TClassItem*>(Items(i)); item->ItemClass == ItemClass) return item;
  return nullptr;
}

// Made on the first call, so static registrations may use it in any order. The same holds for the
// three collections that follow.
TClassItems* GetClassItems() {
  static TClassItems* items = new TClassItems();
  return items;
}

TCollection* GetPopupClassInfos() {
  static TCollection* infos = new TCollection(TPopupClassInfo::StaticClass());
  return infos;
}

TCollection* GetEditClassInfos() {
  static TCollection* infos = new TCollection(TEditClassInfo::StaticClass());
  return infos;
}

TCollection* GetEditSourceClassInfos() {
  static TCollection* infos = new TCollection(TEditSourceClassInfo::StaticClass());
  return infos;
}

// Registry must create items derived from TClassEditorInfo, because the cast is not checked.
// Repeated calls add further entries instead of replacing earlier ones.
TClassEditorInfo* AddClassEditorInfo(TCollection* Registry, TClass ItemClass, TClass EditorClass,
                                      const String& Caption, bool Flag) {
  auto* info = static_cast<TClassEditorInfo*>(Registry->Add());
  info->ItemClass = ItemClass;
  info->EditorClass = EditorClass;
  info->Caption = Caption;
  info->Flag = Flag;
  return info;
}

void RemoveGroupEntries(TCollection* Collection, Integer Group) {
  // Going downwards keeps the unvisited indexes valid while entries are deleted.
  for (Integer i = Collection->Count() - 1; i >= 0; i--)
    if (auto* item = dynamic_cast<TPackagedCollectionItem*>(Collection->Items(i)); item && item->Group == Group)
      Collection->Delete(i);
}

void RegisterDCComponents(const String& Page, std::initializer_list<TClass> Classes, Integer Flags) {
  TClassItems* items = GetClassItems();
  for (TClass cls : Classes) {
    RegisterClassOnce(cls);
    TClassItem* item = items->FindClassItem(cls);
    // A class registered again keeps its one entry.
    if (!item) {
      item = static_cast<TClassItem*>(items->Add());
      item->ItemClass = cls;
    }
    // The page is replaced, but flags add up: 1 followed by 4 leaves 5.
    item->PageName = Page;
    item->Flags |= Flags;
  }
  // Sent once, after the whole list is in the registry, so listeners see the complete state.
  BroadcastMessage(2069, 0, 0);
}

// ---------------------------------------------------------------------------
// Broadcasts

namespace {
std::vector<IDCMessageAnswer*>& Answers() {
  static std::vector<IDCMessageAnswer*> list;
  return list;
}

// Goes from the newest listener to the oldest. False is returned only with UntilHandled, when a
// listener leaves a result other than 0; the older ones are then not asked. Without UntilHandled
// the result is true.
bool Broadcast(Cardinal Msg, NativeInt WParam, NativeInt LParam, bool UntilHandled) {
  TDCMessage m{Msg, WParam, LParam, 0};
  auto& list = Answers();
  // Answering objects may register or go away while the message travels.
  for (size_t i = list.size(); i > 0;) {
    i = std::min(i, list.size());
    if (i == 0) break;
    --i;
    // Cleared for each listener, so an earlier answer is not taken for this one's.
    m.Result = 0;
    list[i]->AnswerMessage(m);
    if (UntilHandled && m.Result != 0) return false;
  }
  return true;
}
}  // namespace

void RegisterAnswer(IDCMessageAnswer* Obj) {
  if (!Obj) return;
  // Registering twice leaves a single entry, moved to the end, where Broadcast begins.
  UnregisterAnswer(Obj);
  Answers().push_back(Obj);
}

void UnregisterAnswer(IDCMessageAnswer* Obj) {
  auto& list = Answers();
  list.erase(std::remove(list.begin(), list.end(), Obj), list.end());
}

bool BroadcastMessage(Cardinal Msg, NativeInt WParam, NativeInt LParam) {
  return Broadcast(Msg, WParam, LParam, false);
}

bool BroadcastMessageUntilHandled(Cardinal Msg, NativeInt WParam, NativeInt LParam) {
  return Broadcast(Msg, WParam, LParam, true);
}

TMessageAnswer::TMessageAnswer() { RegisterAnswer(this); }

void DCRefreshRequest() { BroadcastMessage(DCM_REFRESH, 1, 0); }

TSize GetCheckBoxCellSize() {
  // The window system draws its check boxes in 13-pixel cells (a 4 x 3 strip
  // of them makes the system's check-box bitmap).
  static const TSize size = [] {
    TSize s;
    s.cx = 52 / 4;
    s.cy = 39 / 3;
    return s;
  }();
  return size;
}

TMessageAnswer::~TMessageAnswer() { UnregisterAnswer(this); }

// ---------------------------------------------------------------------------
// Registry layer

String DCRegistryBaseKey = "Software\\Vavav Uzarare\\Deruzur Evavod\\Version 3.51";
// Must stay above zero, because WriteLongRegBinary takes off at most this much per chunk until
// nothing remains. The size is also stored in the header, so values written with another setting
// remain readable.
Integer LongRegChunkSize = 8192;

namespace {

// When true, long values are stored whole; when false, they are split into a header and numbered
// chunks.
bool NTPlatform = true;
const char LongRegSignature[] = "__Long RegKey__";
constexpr Integer LongRegSignatureLength = 15;
// 15 characters of signature, 10 digits of total size, a blank and 10 digits of chunk size.
constexpr Integer LongRegHeaderSize = 36;

[[noreturn]] void TypeNotSupported() { Error(DCMessage(SDCTypeNotSupported)); }

// Opens the key of a value path; false (and nothing open) when it cannot.
bool OpenValueKey(const String& Name, bool CanCreate, String& ValueName) {
  if (Name.empty()) return false;
  String keyPath;
  SplitRegPath(Name, keyPath, ValueName);
  if (keyPath.empty() || ValueName.empty()) return false;
  TRegistry* reg = DCRegistry();
  // The shared object may still have a key open. The leading backslash below makes the path start
  // at the root key instead of a current one.
  reg->CloseKey();
  return reg->OpenKey("\\" + keyPath, CanCreate);
}

// Closes the shared key however the work ends.
struct TKeyCloser {
  ~TKeyCloser() { DCRegistry()->CloseKey(); }
};

// Chunk 0 of "Layout" is stored as "Layout__0".
String ChunkName(const String& Name, Integer Index) { return Name + "__" + IntToStr(Index); }

// The header of a long value: total size and chunk size; false when Name
// holds no header.
bool ReadLongRegHeader(const String& Name, Integer& Total, Integer& Chunk) {
  Integer size = GetRegDataSize(Name);
  if (size < LongRegHeaderSize) return false;
  std::string header(static_cast<size_t>(LongRegHeaderSize), '\0');
  if (ReadRegBinary(Name, header.data(), LongRegHeaderSize) < LongRegHeaderSize) return false;
  if (header.compare(0, LongRegSignatureLength, LongRegSignature) != 0) return false;
  // Copy counts from 1: characters 16 to 25 hold the total, 27 to 36 the chunk size, as in
  // "0000020000 0000008192". An unreadable number becomes 0.
  Total = StrToIntDef(Copy(header, 16, 10), 0);
  Chunk = StrToIntDef(Copy(header, 27, 10), 0);
  return true;
}

}  // namespace

bool IsNTPlatform() { return NTPlatform; }

void SetNTPlatform(bool Value) { NTPlatform = Value; }

TRegistry* DCRegistry() {
  static TRegistry* reg = new TRegistry();
  return reg;
}

// The last backslash or colon separates key and value. "Editor\Width" gives the value "Width" in
// the key "Editor" below the base key; "Editor:Width" gives the same.
void SplitRegPath(const String& Name, String& KeyPath, String& ValueName) {
  String full = DCRegistryBaseKey;
  if (full.empty() || full.back() != '\\') full += '\\';
  full += Name;
  size_t last = full.find_last_of("\\:");
  ValueName = last == String::npos ? full : full.substr(last + 1);
  KeyPath = last == String::npos ? String() : full.substr(0, last);
  if (!KeyPath.empty() && KeyPath.back() == '\\') KeyPath.pop_back();
}

// Returns without an error when the key cannot be opened or the path names no value. A negative
// size is written as an empty value.
void WriteRegBinary(const String& Name, const void* Buffer, Integer Size) {
  String value;
  if (!OpenValueKey(Name, true, value)) return;
  // Declared only after the key was opened; it closes the key on return and also when the call
  // below raises.
  TKeyCloser closer;
  DCRegistry()->WriteBinaryData(value, Buffer, std::max(Size, 0));
}

// Returns -1 when the key cannot be opened, which differs from a present but empty value.
Integer GetRegDataSize(const String& Name) {
  String value;
  if (!OpenValueKey(Name, false, value)) return -1;
  TKeyCloser closer;
  return DCRegistry()->GetDataSize(value);
}

// Returns the number of bytes put into Buffer, which may be less than Size. A missing key, an
// empty value or a size of zero or less gives 0 and leaves Buffer alone.
Integer ReadRegBinary(const String& Name, void* Buffer, Integer Size) {
  String value;
  if (!OpenValueKey(Name, false, value)) return 0;
  TKeyCloser closer;
  TRegistry* reg = DCRegistry();
  Integer stored = reg->GetDataSize(value);
  if (stored <= 0 || Size <= 0) return 0;
  // The whole value first, so that a short buffer gets its leading bytes
  // and never more than Size of them.
  std::string data(static_cast<size_t>(stored), '\0');
  Integer got = reg->ReadBinaryData(value, data.data(), stored);
  Integer n = std::min(got, Size);
  std::memcpy(Buffer, data.data(), static_cast<size_t>(n));
  return n;
}

// Split storage puts the header under Name and the data under numbered names. With 20000 bytes and
// a chunk size of 8192, the chunks 0, 1 and 2 hold 8192, 8192 and 3616 bytes. Chunks left from a
// longer earlier value are not read, since the header's total limits the reader.
void WriteLongRegBinary(const String& Name, const void* Buffer, Integer Size) {
  TRegistryBatch batch;  // the header and its chunks in one write
  if (NTPlatform) {
    WriteRegBinary(Name, Buffer, Size);
    return;
  }
  Size = std::max(Size, 0);
  String header = LongRegSignature + Format("%.10d %.10d", {Size, LongRegChunkSize});
  WriteRegBinary(Name, header.data(), static_cast<Integer>(header.size()));
  const Byte* p = static_cast<const Byte*>(Buffer);
  Integer remaining = Size;
  for (Integer index = 0; remaining > 0; index++) {
    Integer n = std::min(remaining, LongRegChunkSize);
    WriteRegBinary(ChunkName(Name, index), p, n);
    p += n;
    remaining -= n;
  }
}

Integer ReadLongRegBinary(const String& Name, void* Buffer, Integer Size) {
  Integer total = 0, chunk = 0;
  // Without a header the value is read whole, so data stored unsplit can still be read in split
  // mode.
  if (NTPlatform || !ReadLongRegHeader(Name, total, chunk)) return ReadRegBinary(Name, Buffer, Size);
  // The chunk size comes from the header; the present setting is only a substitute for an unusable
  // number.
  if (chunk <= 0) chunk = LongRegChunkSize;
  Byte* p = static_cast<Byte*>(Buffer);
  Integer remaining = std::min(Size, total), result = 0;
  for (Integer index = 0; remaining > 0; index++) {
    Integer want = std::min(chunk, remaining);
    Integer got = ReadRegBinary(ChunkName(Name, index), p, want);
    result += got;
    remaining -= got;
    // A short chunk ends the read, because later bytes would land at the wrong offset. The result
    // then tells how much arrived.
    if (got < want || got == 0) break;
    p += got;
  }
  return result;
}

Integer GetLongRegDataSize(const String& Name) {
  Integer total = 0, chunk = 0;
  // Under split storage the value under Name holds only the header, so its own size would be
  // misleading.
  if (!NTPlatform && ReadLongRegHeader(Name, total, chunk)) return total;
  return GetRegDataSize(Name);
}

// The type is checked before the key is opened, so an unsupported one, Null included, raises
// without creating a key.
void WriteToRegistry(const String& Name, const Variant& Value) {
  TVarType t = Value.VType();
  if (t != varSmallint && t != varInteger && t != varSingle && t != varDouble && t != varCurrency &&
      t != varDate && t != varOleStr && t != varString && t != varBoolean)
    TypeNotSupported();
  String value;
  if (!OpenValueKey(Name, true, value)) return;
  TKeyCloser closer;
  TRegistry* reg = DCRegistry();
  switch (t) {
    case varSmallint:
    case varInteger: reg->WriteInteger(value, Value.AsInteger()); break;
    case varSingle:
    case varDouble: reg->WriteFloat(value, Value.AsDouble()); break;
    case varCurrency: reg->WriteCurrency(value, Value.AsCurrency()); break;
    case varDate: reg->WriteDate(value, Value.AsDateTime()); break;
    case varOleStr:
    case varString: reg->WriteString(value, Value.AsString()); break;
    case varBoolean: reg->WriteBool(value, Value.AsBoolean()); break;
  }
}

// The type of Default decides how the value is read, so it must match the type used for writing. A
// missing key or value returns Default itself.
Variant ReadFromRegistry(const String& Name, const Variant& Default) {
  TVarType t = Default.VType();
  if (t != varSmallint && t != varInteger && t != varSingle && t != varDouble && t != varCurrency &&
      t != varDate && t != varOleStr && t != varString && t != varBoolean)
    TypeNotSupported();
  String value;
  if (!OpenValueKey(Name, false, value)) return Default;
  TKeyCloser closer;
  TRegistry* reg = DCRegistry();
  if (!reg->ValueExists(value)) return Default;
  switch (t) {
    case varSmallint:
    case varInteger: return Variant(reg->ReadInteger(value));
    case varSingle:
    case varDouble: return Variant(reg->ReadFloat(value));
    case varCurrency: return Variant(reg->ReadCurrency(value));
    case varDate: return Variant::FromDateTime(reg->ReadDate(value));
    case varBoolean: return Variant(reg->ReadBool(value));
    default: return Variant(reg->ReadString(value));
  }
}

void WriteStringsToRegistry(const String& Name, TStrings* Strings) { WriteToRegistry(Name, Strings->Text()); }

void ReadStringsFromRegistry(const String& Name, TStrings* Strings) {
  // The present text serves as default, so a missing value leaves the lines as they were.
  Strings->SetText(ReadFromRegistry(Name, Strings->Text()).AsString());
}

void SaveComponentToRegistry(const String& Name, TPersistent* Instance, bool AsText) {
  TRegistryBatch batch;
  TRegistryStream stream(Name, fmCreate);
  if (AsText) SaveComponentToTextStream(&stream, Instance);
  else WriteComponentToStream(&stream, Instance);
  // Flushing here lets a write error reach the caller; the destructor would swallow it.
  stream.Flush();
}

void LoadComponentFromRegistry(const String& Name, TPersistent* Instance, bool AsText) {
  TRegistryStream stream(Name, fmOpenRead);
  // A missing or empty value leaves Instance unchanged.
  if (stream.Size() <= 0) return;
  if (AsText) LoadComponentFromTextStream(&stream, Instance);
  else ReadComponentFromStream(&stream, Instance);
}

IMPLEMENT_CLASS(TRegistryStream, p) {}

TRegistryStream::TRegistryStream(const String& AName, Word Mode) : FName(AName) {
  if (Mode == fmCreate) {
    // Creating empties the stored value at once, before anything is written to the stream.
    WriteLongRegBinary(FName, nullptr, 0);
    return;
  }
  FOriginalSize = GetLongRegDataSize(FName);
  if (FOriginalSize > 0) {
    // The buffer must have its full size before the read, as the data goes straight into Memory().
    SetSize(FOriginalSize);
    Integer got = ReadLongRegBinary(FName, Memory(), FOriginalSize);
    // Cuts off the part that could not be read, so readers do not meet unfilled bytes.
    if (got < FOriginalSize) SetSize(got);
  }
}

Integer TRegistryStream::Write(const void* Buffer, Integer Count) {
  Integer n = TMemoryStream::Write(Buffer, Count);
  FModified = true;
  return n;
}

void TRegistryStream::Flush() {
  // SetSize does not pass through Write, so a changed size counts as a modification too. An
  // original size of -1 means that there was no size to compare with.
  if (FModified || (FOriginalSize != -1 && FOriginalSize != Size())) {
    WriteLongRegBinary(FName, Memory(), static_cast<Integer>(Size()));
    FModified = false;
    FOriginalSize = static_cast<Integer>(Size());
  }
}

TRegistryStream::~TRegistryStream() {
  // A destructor must not raise: callers that need to know call Flush first.
  try {
    Flush();
  } catch (...) {
  }
}

// ---------------------------------------------------------------------------
// Option objects

IMPLEMENT_CLASS(TOptionExt, p) {}

namespace {

// Class name (upper case) -> master.
void FinalizeDCSystem();

// Never destroyed: the toolkit's finalisation saves the masters at exit.
std::map<String, TOptionExt*>& Masters() {
  static auto* masters = new std::map<String, TOptionExt*>;
  return *masters;
}

String WithBackslash(const String& Key) { return !Key.empty() && Key.back() != '\\' ? Key + "\\" : Key; }

// Walks the published, stored properties in either direction. Lists are kept as text, collections
// as component text, and other sub-objects recursively below their own key: with Key "Editor", the
// Size of a Font property is found at "Editor\Font\Size".
void TransferProperties(TPersistent* Instance, const String& Key, bool Reading) {
  if (!Instance) return;
  String key = WithBackslash(Key);
  for (const TPropInfo* p : GetPropList(Instance, tkProperties)) {
    if (!IsStoredProp(Instance, p)) continue;
    String name = key + p->Name;
    TTypeKind kind = p->Kind();
    if (kind == tkClass) {
      TObject* obj = GetObjectProp(Instance, p);
      if (auto* strings = dynamic_cast<TStrings*>(obj)) {
        if (Reading) ReadStringsFromRegistry(name, strings);
        else WriteStringsToRegistry(name, strings);
      } else if (auto* collection = dynamic_cast<TCollection*>(obj)) {
        if (Reading) LoadComponentFromRegistry(name, collection, true);
        else SaveComponentToRegistry(name, collection, true);
      } else if (auto* sub = dynamic_cast<TPersistent*>(obj)) {
        TransferProperties(sub, name, Reading);
      }
      continue;
    }
    if (!IsValueKind(kind)) continue;
    if (Reading) {
      // The present value is the default, so a setting missing in the registry changes nothing,
      // and its type selects the read method.
      if (p->IsWritable()) SetPropValue(Instance, p, ReadFromRegistry(name, GetPropValue(Instance, p)));
    } else {
      WriteToRegistry(name, GetPropValue(Instance, p));
    }
  }
}

}  // namespace

void LoadPropertiesFromRegistry(TPersistent* Instance, const String& Key) { TransferProperties(Instance, Key, true); }

void SavePropertiesToRegistry(TPersistent* Instance, const String& Key) {
  // Every property in one rewrite of the settings file.
  TRegistryBatch batch;
  TransferProperties(Instance, Key, false);
}

// The first object of a class becomes its master: it takes the defaults, then loads the stored
// settings. Later objects of the class start as copies of the master. This relies on the full
// class name being known, which is not so while base constructors run.
void TOptionExt::AfterConstruction() {
  TPersistent::AfterConstruction();
  auto& masters = Masters();
  auto it = masters.find(UpperCase(ClassName()));
  if (it != masters.end()) {
    FMaster = it->second;
    FIsMaster = false;
    Assign(FMaster);
    return;
  }
  FIsMaster = true;
  masters[UpperCase(ClassName())] = this;
  // Defaults come before Load, because a setting missing in the registry keeps what the property
  // already holds.
  SetDefaults();
  try {
    Load();
  } catch (...) {
    // The handler is registered on the failure path too, because the map entry was made before
    // loading.
    std::atexit(FinalizeDCSystem);
    throw;
  }
  std::atexit(FinalizeDCSystem);
}

TOptionExt::~TOptionExt() {
  if (!FIsMaster) return;
  // The class name is the base's by now: look for the object itself.
  auto& masters = Masters();
  for (auto it = masters.begin(); it != masters.end(); ++it)
    if (it->second == this) {
      masters.erase(it);
      break;
    }
}

// Changed is held back until everything is copied and then comes once, unless an outer update is
// still open.
void TOptionExt::Assign(TPersistent* Source) {
  if (auto* src = dynamic_cast<TOptionExt*>(Source)) {
    BeginUpdate();
    try {
      CopyProperties(src, this);
      // Lists, collections and sub-objects are copied by their own Assign.
      for (const TPropInfo* p : GetPropList(src, TTypeKinds{tkClass})) {
        auto* from = dynamic_cast<TPersistent*>(GetObjectProp(src, p));
        const TPropInfo* dp = GetPropInfo(this, p->Name, TTypeKinds{tkClass});
        auto* to = dp ? dynamic_cast<TPersistent*>(GetObjectProp(this, dp)) : nullptr;
        if (from && to && from != to) to->Assign(from);
      }
    } catch (...) {
      // Lowers the count directly, because EndUpdate could announce a half-copied object through
      // Changed.
      FUpdateCount--;
      throw;
    }
    EndUpdate();
    return;
  }
  TPersistent::Assign(Source);
}

// Calls without a matching BeginUpdate are ignored. Only the outermost call leads to Changed.
void TOptionExt::EndUpdate() {
  if (FUpdateCount <= 0) return;
  if (--FUpdateCount == 0) Changed();
}

// Drops the first letter of the class name, so TEditorOptions is stored under "EditorOptions".
// Renaming a class therefore changes where its settings are looked for.
String TOptionExt::GetKeyName() { return ClassName().substr(1); }

String TOptionExt::GetRegistryKey() { return GetKeyName(); }

void TOptionExt::Load() {
  BeginUpdate();
  try {
    LoadPropertiesFromRegistry(GetStoredObject(), GetRegistryKey());
  } catch (...) {
    // A failed read must not leave the options locked.
    FUpdateCount--;
    throw;
  }
  EndUpdate();
}

void TOptionExt::Save() { SavePropertiesToRegistry(GetStoredObject(), GetRegistryKey()); }

// Copies this object into the master, which then reports its own change; EndUpdate reports it for
// this object. The master itself has nothing to copy and only calls Changed.
void TOptionExt::ApplyToMaster() {
  if (FIsMaster || !FMaster) {
    Changed();
    return;
  }
  BeginUpdate();
  try {
    FMaster->Assign(this);
  } catch (...) {
    FUpdateCount--;
    throw;
  }
  EndUpdate();
}

// Returns the existing master, or makes an object of the class, which takes the master's place in
// AfterConstruction. A class outside TOptionExt raises EInvalidCast after the object made is
// deleted.
TOptionExt* GetOptionsInstance(TClass OptionsClass) {
  auto& masters = Masters();
  auto it = masters.find(UpperCase(OptionsClass->Name));
  if (it != masters.end()) return it->second;
  TObject* obj = OptionsClass->NewInstance();
  auto* options = dynamic_cast<TOptionExt*>(obj);
  if (!options) {
    delete obj;
    throw EInvalidCast(OptionsClass->Name + " is not an options class");
  }
  return options;
}

namespace {
// The toolkit's finalisation: at program end the option masters are saved
// and freed, then the free-notification registry goes. It must run before
// the statics a master's saving reads (type information made as its
// properties were first listed) are destroyed: every new master registers it
// again, the last registration runs first and the others find it done.
void FinalizeDCSystem() {
  // The handler may be registered several times; only its first run does the work.
  static bool done = false;
  if (done) return;
  done = true;
  // An exception leaving an exit handler would terminate the program, and the notifier registry
  // below would not be finalised.
  try {
    SaveAndFreeOptionMasters();
  } catch (...) {
  }
  FinalizeFreeNotifiers();
}
}  // namespace

// A master that fails to save does not stop the others. The first error is kept and thrown after
// all masters are freed.
void SaveAndFreeOptionMasters() {
  auto& masters = Masters();
  std::exception_ptr first;
  {
    // The inner block ends the batch before the masters are deleted.
    TRegistryBatch batch;
    for (auto& [name, master] : masters) {
      try {
        master->Save();
      } catch (...) {
        if (!first) first = std::current_exception();
      }
    }
  }
  while (!masters.empty()) {
    TOptionExt* m = masters.begin()->second;
    // Taken out of the map before the deletion, because the destructor searches the same map and
    // erases its entry there.
    masters.erase(masters.begin());
    delete m;
  }
  if (first) std::rethrow_exception(first);
}

// ---------------------------------------------------------------------------
// Class-parameter registry

IMPLEMENT_CLASS(TParamListData, p) {}
IMPLEMENT_CLASS(TObjectParamListItem, p) {}
IMPLEMENT_CLASS(TObjectParamList, p) {}

TObjectParamListItem::TObjectParamListItem(TCollection* ACollection)
    : TPackagedCollectionItem(ACollection), Params(CreateSortedStringList()) {}

// The string list does not own the attached TParamListData objects, so they are freed along with
// it here.
TObjectParamListItem::~TObjectParamListItem() { FreeStringsAndObjects(Params); }

// An existing parameter keeps its data object and gets the new value. AddObject returns the sorted
// position, which is the one to use below.
void TObjectParamListItem::SetParam(const String& Name, const Variant& Value) {
  Integer index = Params->IndexOf(Name);
  if (index < 0) index = Params->AddObject(Name, new TParamListData());
  static_cast<TParamListData*>(Params->Objects(index))->Value = Value;
}

TObjectParamList* GetObjectParamList() {
  static TObjectParamList* list = new TObjectParamList();
  return list;
}

TObjectParamListItem* RegisterClassParams(TClass Class, const std::vector<String>& Names,
                                          const std::vector<Variant>& Values) {
  // The item records the current package group (TPackagedCollectionItem).
  auto* item = static_cast<TObjectParamListItem*>(GetObjectParamList()->Add());
  item->ItemClass = Class;
  item->Enabled = true;
  // Names without a matching value are dropped. Registering a class again adds a second item, and
  // searches meet the older one first.
  for (size_t i = 0; i < Names.size() && i < Values.size(); i++) item->SetParam(Names[i], Values[i]);
  return item;
}

// A missing item and a missing name both give Null, so a caller cannot tell them from a stored
// Null.
Variant GetParam(TObjectParamListItem* Item, const String& Name) {
  if (!Item) return Null();
  Integer index = Item->Params->IndexOf(Name);
  return index < 0 ? Null() : static_cast<TParamListData*>(Item->Params->Objects(index))->Value;
}

namespace {

// For two strings, bit 1 of MatchMode ignores case and bit 2 accepts either string inside the
// other, so "pas" matches "pas;inc" and an empty string matches any other. Other values must agree
// in type as well: an Integer 1 does not match a Double 1.
bool ParamMatches(const Variant& Stored, const Variant& Wanted, Integer MatchMode) {
  bool storedStr = VarIsStr(Stored), wantedStr = VarIsStr(Wanted);
  if (storedStr && wantedStr) {
    String a = Stored.AsString(), b = Wanted.AsString();
    if (MatchMode & 1) {
      a = AnsiUpperCase(a);
      b = AnsiUpperCase(b);
    }
    if (MatchMode & 2) return a.find(b) != String::npos || b.find(a) != String::npos;
    return a == b;
  }
  if (Stored.VType() != Wanted.VType()) return false;
  return Stored == Wanted;
}

// Mode 0 accepts an item registered for BaseClass or an ancestor of it, mode 1 one registered for
// BaseClass or a descendant, and other modes the exact class only.
bool ClassRelation(TClass BaseClass, TClass ItemClass, Integer Mode) {
  if (!BaseClass || !ItemClass) return false;
  switch (Mode) {
    case 0: return BaseClass->InheritsFrom(ItemClass);
    case 1: return ItemClass->InheritsFrom(BaseClass);
    default: return BaseClass == ItemClass;
  }
}

}  // namespace

// Returns the first enabled item whose class and parameters all fit. With a ResultList every match
// is added to it and the return value is nullptr, so the caller must look at the list. Empty Names
// makes the class alone decide.
TObjectParamListItem* FindRegisteredClass(TClass BaseClass, const std::vector<String>& Names,
                                          const std::vector<Variant>& Values, Integer MatchMode, Integer Mode,
                                          TList* ResultList) {
  TObjectParamList* list = GetObjectParamList();
  for (Integer i = 0; i < list->Count(); i++) {
    TObjectParamListItem* item = list->Items(i);
    if (!item->Enabled || !ClassRelation(BaseClass, item->ItemClass, Mode)) continue;
    bool match = true;
    for (size_t n = 0; n < Names.size() && match; n++)
      match = n < Values.size() && ParamMatches(GetParam(item, Names[n]), Values[n], MatchMode);
    if (!match) continue;
    if (!ResultList) return item;
    ResultList->Add(item);
  }
  return nullptr;
}

TObjectParamListItem* FindRegisteredAncestor(TClass BaseClass, const std::vector<String>& Names,
                                             const std::vector<Variant>& Values, Integer MatchMode) {
  return FindRegisteredClass(BaseClass, Names, Values, MatchMode, 0);
}

TObjectParamListItem* FindRegisteredDescendant(TClass BaseClass, const std::vector<String>& Names,
                                               const std::vector<Variant>& Values, Integer MatchMode) {
  return FindRegisteredClass(BaseClass, Names, Values, MatchMode, 1);
}

void RegisterEnvironmentOptions(TClass Class) { RegisterClassParams(Class, {"Environment.Options"}, {Variant(123)}); }

namespace {
const char KeyboardClassID[] = "KeyboardClass.ID";
const char KeyboardClassInitName[] = "KeyboardClass.InitName";
const char KeyboardClassInitProc[] = "KeyboardClass.InitProc";
}  // namespace

void RegisterKeyboardClass(TClass Class, const String& InitName, TKeyboardInitProc InitProc) {
  // The procedure's address is kept at its full width.
  RegisterClassParams(Class, {KeyboardClassID, KeyboardClassInitName, KeyboardClassInitProc},
                      {Variant(KeyboardClassID), Variant(InitName),
                       Variant(static_cast<long long>(reinterpret_cast<NativeInt>(InitProc)))});
}

TKeyboardInitProc FindKeyboardInitProc(TClass BaseClass, const String& InitName) {
  // The ID parameter limits the search to keyboard registrations. MatchMode 1 compares InitName
  // without regard to case.
  TObjectParamListItem* item = FindRegisteredDescendant(BaseClass, {KeyboardClassID, KeyboardClassInitName},
                                                        {Variant(KeyboardClassID), Variant(InitName)}, 1);
  if (!item) return nullptr;
  return reinterpret_cast<TKeyboardInitProc>(static_cast<NativeInt>(GetParam(item, KeyboardClassInitProc).AsInt64()));
}

// ---------------------------------------------------------------------------
// Key bindings

IMPLEMENT_CLASS(TKeyData, p) {}
IMPLEMENT_CLASS(TKeyList, p) {}

void TKeyData::Assign(TPersistent* Source) {
  if (auto* src = dynamic_cast<TKeyData*>(Source)) {
    // These fields are set without telling the list, one reason why FindBinding checks its
    // remembered answer again.
    State = src->State;
    NextState = src->NextState;
    Key = src->Key;
    Shift = src->Shift;
    Handler = src->Handler;
    return;
  }
  TCollectionItem::Assign(Source);
}

TKeyData* TKeyList::AddBinding(Word Key, TDCShiftState Shift, const TKeyCommand& Handler, Byte State,
                               Byte NextState) {
  auto* data = static_cast<TKeyData*>(Add());
  data->Key = Key;
  data->Shift = Shift;
  data->Handler = Handler;
  data->State = State;
  data->NextState = NextState;
  // Cleared once the fields are set: they decide what matches, and Add ran before they had their
  // values.
  FLastFound = nullptr;
  return data;
}

TKeyData* TKeyList::AddKey(Word Key, TDCShiftState Shift, const TKeyCommand& Handler) {
  return AddBinding(Key, Shift, Handler, 0, 0);
}

TKeyData* TKeyList::AddKeyAnyState(Word Key, TDCShiftState Shift, const TKeyCommand& Handler) {
  return AddBinding(Key, Shift, Handler, dcAnyKeyState, 0);
}

// Scans from the last binding down, so a later binding overrides an earlier one for the same key.
// A binding for dcAnyKeyState fits whatever State is asked for.
TKeyData* TKeyList::FindBinding(Word Key, TDCShiftState Shift, Byte State) {
  auto matches = [&](TKeyData* d) {
    return d->Key == Key && d->Shift == Shift && (d->State == dcAnyKeyState || d->State == State);
  };
  // The remembered answer holds only for the same question, while it still
  // matches and no later binding does (another state, or a binding changed in
  // place, may be matched by a later binding that the scan would find first).
  if (FLastFound && FLastKey == Key && FLastShift == Shift && FLastState == State && matches(FLastFound)) {
    // Looks only at bindings after the remembered one. If none of them matches, i comes down to at
    // and the full scan is saved.
    Integer at = FLastFound->Index(), i = Count() - 1;
    while (i > at && !matches(Items(i))) i--;
    if (i == at) return FLastFound;
  }
  for (Integer i = Count() - 1; i >= 0; i--) {
    TKeyData* d = Items(i);
    if (matches(d)) {
      FLastFound = d;
      FLastKey = Key;
      FLastShift = Shift;
      FLastState = State;
      return d;
    }
  }
  return nullptr;
}

// Any reported change drops the remembered binding, which may have been deleted or changed.
void TKeyList::Update(TCollectionItem* Item) {
  FLastFound = nullptr;
  TCollection::Update(Item);
}

void TKeyList::Notify(TCollectionItem* Item, TCollectionNotification Action) {
  FLastFound = nullptr;
  TCollection::Notify(Item, Action);
}

// ---------------------------------------------------------------------------
// Keyboard and drawing

TDCShiftState GetShiftState() {
  TDCShiftState s = 0;
  // The top bit of the result marks a key as down, which makes the number negative.
  if (GetKeyState(VK_SHIFT) < 0) s |= dcssShift;
  if (GetKeyState(VK_CONTROL) < 0) s |= dcssCtrl;
  if (IsAltDown()) s |= dcssAlt;
  return s;
}

// Asks for the key's state at this moment, whereas GetKeyState above answers as of the last
// message taken from the queue.
bool IsAltDown() { return GetAsyncKeyState(VK_MENU) < 0; }

void CopyRectTransparent(HDC Dest, const TRect& DestRect, HBITMAP Src, const TRect& SrcRect,
                         COLORREF TransparentColor) {
  HDC src = CreateCompatibleDC(Dest);
  HGDIOBJ old = SelectObject(src, Src);
  // Pixels of TransparentColor are left out, and the picture is stretched when the two rectangles
  // differ in size.
  TransparentBlt(Dest, DestRect.Left, DestRect.Top, RectWidth(DestRect), RectHeight(DestRect), src, SrcRect.Left,
                 SrcRect.Top, RectWidth(SrcRect), RectHeight(SrcRect), TransparentColor);
  // The old bitmap must be selected back before the context is deleted; Src stays the caller's to
  // free.
  SelectObject(src, old);
  DeleteDC(src);
}

// ---------------------------------------------------------------------------
// Parser and code-designer bases

IMPLEMENT_CLASS(TSimpleParser, p) {}
IMPLEMENT_CLASS(TCodeDesigner, p) { p.Prop("OnShowSource", &TCodeDesigner::OnShowSource); }

TSimpleParser::TSimpleParser(TComponent* AOwner) : TComponent(AOwner), FNotifiers(new TNotifierList) {}

// Listeners are told while FNotifiers is still set, so they can call RemoveNotifier in answer. It
// is cleared before the list is freed, and a Notification during the base's destruction then finds
// nothing to do.
TSimpleParser::~TSimpleParser() {
  TNotifierList* list = FNotifiers;
  list->SendRemoveNotification(this);
  FNotifiers = nullptr;
  list->Free();
}

void TSimpleParser::GetLineAttributes(Integer, const String& Line, String& Attrs) {
  // The base marks nothing: one zero byte for each character of the line.
  Attrs.assign(Line.size(), '\0');
}

void TSimpleParser::AddNotifier(const TDCNotifyProc& Method) {
  FNotifiers->Add(Method);
  // The two are linked both ways: the parser learns when the component goes and drops its
  // handlers, and the component learns when the parser goes.
  if (auto* c = dynamic_cast<TComponent*>(Method.Data())) {
    c->FreeNotification(this);
    FreeNotification(c);
  }
}

void TSimpleParser::RemoveNotifier(const TDCNotifyProc& Method) {
  if (FNotifiers) FNotifiers->Remove(Method);
}

void TSimpleParser::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  // Without this the list would keep handlers bound to a freed component and call them at the next
  // Notify.
  if (Operation == opRemove && FNotifiers) FNotifiers->RemoveObject(AComponent);
}

void TCodeDesigner::DoShowSource(Integer X, Integer Y) {
  if (OnShowSource) OnShowSource(this, X, Y);
}

void TCodeDesigner::GetDelimiters(String& S) { S = "/{}+-*():=,;><$.#[]^@&~|%'"; }

TObjectParamListItem* RegisterCodeDesigner(TClass DesignerClass, bool ForUnit, const String& Extension) {
  return RegisterClassParams(DesignerClass, {"CodeDes.ForUnit", "CodeDes.Extension"},
                             {Variant(ForUnit), Variant(Extension)});
}

void NotifyDesignerRemoved(TCodeDesigner* Designer) {
  // The pointer travels as a number in LParam, so listeners have to cast it back. A null designer
  // sends nothing.
  if (Designer) BroadcastMessage(DCM_DESIGNERREMOVED, 0, reinterpret_cast<NativeInt>(Designer));
}
