// The toolkit's runtime: named collections, notifier lists, string and
// run-time type helpers, the registry layer under the toolkit's base key,
// option objects with one master per class, the class-parameter registry and
// key bindings.
#pragma once

#include "platform/Classes.h"
#include "platform/Registry.h"
#include "platform/Variants.h"
#include "platform/WinTypes.h"
#include "toolkit/dcClasses.h"
#include "toolkit/dchook.h"
#include "toolkit/dclib.h"

#include <bitset>
#include <functional>
#include <initializer_list>
#include <vector>

// ---------------------------------------------------------------------------
// Character sets (a set of the 256 byte characters).
class TDCCharSet {
public:
  TDCCharSet() = default;
  // Every character of Chars.
  explicit TDCCharSet(const String& Chars) { Include(Chars); }
  TDCCharSet(std::initializer_list<char> Chars) {
    for (char c : Chars) Include(c);
  }
  bool Contains(char C) const { return FBits[static_cast<unsigned char>(C)]; }
  TDCCharSet& Include(char C) {
    FBits.set(static_cast<unsigned char>(C));
    return *this;
  }
  TDCCharSet& Include(const String& Chars) {
    for (char c : Chars) Include(c);
    return *this;
  }
  TDCCharSet& Exclude(char C) {
    FBits.reset(static_cast<unsigned char>(C));
    return *this;
  }
  bool Empty() const { return FBits.none(); }
  bool operator==(const TDCCharSet&) const = default;

private:
  std::bitset<256> FBits;
};

// ---------------------------------------------------------------------------
// Holder that lets a persistent that is not a component be streamed as one.
class TPersHolder : public TComponent {
  DECLARE_CLASS(TPersHolder, TComponent)
  explicit TPersHolder(TComponent* AOwner) : TComponent(AOwner) {}
  TPersistent* P() const { return FP; }
  void SetP(TPersistent* Value) { FP = Value; }

private:
  TPersistent* FP = nullptr;
};

// ---------------------------------------------------------------------------
// Named collections

class TDCNamedItem : public TCollectionItem {
  DECLARE_CLASS(TDCNamedItem, TCollectionItem)
  explicit TDCNamedItem(TCollection* ACollection) : TCollectionItem(ACollection) {}

  // From another named item every published property is copied by name.
  void Assign(TPersistent* Source) override;
  // The Name, or the inherited display name when it is empty.
  String DisplayName() override;
  void SetDisplayName(const String& Value) override;
  const String& Name() const { return FName; }
  void SetName(const String& Value);

protected:
  using TCollectionItem::Changed;
  // An update of this item only.
  void Changed() { TCollectionItem::Changed(false); }

private:
  String FName;
};

using TItemChangeEvent = TMethodEvent<void(TObject* Sender, TCollectionItem* Item)>;

class TCustomDCNamedItems : public TCollection {
  DECLARE_CLASS(TCustomDCNamedItems, TCollection)
  // Forgets AOwner (Owner() becomes nullptr) when AOwner is freed.
  TCustomDCNamedItems(TPersistent* AOwner, TClass ItemClass);
  ~TCustomDCNamedItems() override;

  // The first item of that name (without regard to case), or nullptr.
  TDCNamedItem* FindItem(const String& Name) const;
  Integer IndexOfName(const String& Name) const;

  TNotifyEvent OnChange;
  TItemChangeEvent OnItemChange;

protected:
  TPersistent* GetOwner() override { return FOwner; }
  void Update(TCollectionItem* Item) override;

private:
  void OwnerFreed(Pointer P);
  TFreeNotifyProc FOwnerNotify;
  TPersistent* FOwner;
};

class TDCNamedItems : public TCustomDCNamedItems {
  DECLARE_CLASS(TDCNamedItems, TCustomDCNamedItems)
  TDCNamedItems(TPersistent* AOwner, TClass ItemClass) : TCustomDCNamedItems(AOwner, ItemClass) {}
};

// ---------------------------------------------------------------------------
// Notifier lists: method pointers called with a sender and two arguments.

using TDCNotifyProc = TMethodEvent<void(TObject* Sender, NativeInt Arg1, NativeInt Arg2)>;

class TNotifierListItem : public TCollectionItem {
  DECLARE_CLASS(TNotifierListItem, TCollectionItem)
  explicit TNotifierListItem(TCollection* ACollection) : TCollectionItem(ACollection) {}
  TDCNotifyProc Method;
};

class TNotifierList : public TObject {
  DECLARE_CLASS(TNotifierList, TObject)
  TNotifierList();
  ~TNotifierList() override;

  // A method is held once; adding it again moves it to the end.
  void Add(const TDCNotifyProc& Method);
  void Remove(const TDCNotifyProc& Method);
  // Every method bound to Instance.
  void RemoveObject(TObject* Instance);
  // Last added first; a handler may remove itself or others meanwhile.
  void Notify(TObject* Sender, NativeInt Arg1, NativeInt Arg2);
  // Tells every listening component that Sender goes away (Notification opRemove).
  void SendRemoveNotification(TComponent* Sender);

  Integer Count() const { return FItems->Count(); }
  TCollection* Items() const { return FItems; }

private:
  TCollection* FItems;
};

// ---------------------------------------------------------------------------
// Integers and calls

// The largest element; Values is not empty.
Integer MaxOfArray(std::initializer_list<Integer> Values);
Integer MaxOfArray(const std::vector<Integer>& Values);
// Plain functions or bound callables (a scanner bound to its parser).
using TDCProc = std::function<Integer()>;
using TDCParamProc = std::function<Integer(NativeInt Param)>;
Integer CallProc(const TDCProc& Proc);
Integer CallWithParam(NativeInt Param, const TDCParamProc& Proc);

// ---------------------------------------------------------------------------
// Strings (positions count from 1). PosEx is the class library's.

void AssignStr(String& Dest, const String& Source);
void AppendStr(String& Dest, const String& S);
// The last occurrence of SubStr starting at or before Start; 0 when none.
Integer BackPosEx(const String& SubStr, const String& S, Integer Start);
// The first character other than a blank; Length(S) + 1 when there is none.
Integer FirstNonBlankPos(const String& S);
// Every Ch repeated Count + 1 times.
String MultiplyChar(const String& S, Char Ch, Integer Count);
String RemoveChars(const String& S, const TDCCharSet& CharSet);
// CharSet plus the characters of S (in both letter cases unless CaseSensitive).
TDCCharSet AddCharsToSet(const TDCCharSet& CharSet, const String& S, bool CaseSensitive);
String Spaces(Integer N);
void PadRight(String& S, Integer N);
void ReplaceStrAt(String& S, Integer Index, const String& Old, const String& New);
// unit.pas -> unit.~pa, page.html -> page.~ht, Makefile -> Makefile.~
String GetBackupFileName(const String& FileName);
// A length byte and that many characters at P; P moves past them.
void ReadShortString(const Byte*& P, String& S);
String VarTypeName(Integer VType);

// A class identifier, laid out as the system lays it out.
struct TDCGUID {
  Cardinal D1 = 0;
  Word D2 = 0;
  Word D3 = 0;
  Byte D4[8] = {};
};
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper-case hexadecimal.
String ClsidToString(const TDCGUID& ClassID);

// The character that separates columns in list entry texts.
extern Char ListColumnMarker;

// Left or right alignment of list columns and line numbers.
VELTRANE_ENUM(TLeftRightAlign, lrLeftJustify, lrRightJustify);

// ---------------------------------------------------------------------------
// String lists

void StringsFromArray(TStrings* Strings, std::initializer_list<String> Values);
void StringsFromArray(TStrings* Strings, const std::vector<String>& Values);
// A new sorted TStringList (duplicates ignored, case ignored); the caller owns it.
TStringList* CreateSortedStringList();
// Frees the objects of the lines, last to first; the lines stay.
void FreeStringsObjects(TStrings* Strings);
// Frees the objects, then clears the list.
void ClearStringsObjects(TStrings* Strings);
void FreeStringsAndObjects(TStrings*& Strings);
template <class T>
  requires std::is_base_of_v<TStrings, T>
void FreeStringsAndObjects(T*& Strings) {
  TStrings* s = Strings;
  Strings = nullptr;
  FreeStringsAndObjects(s);
}
// Releases every block (from std::malloc) held in the list, then the list; clears the variable.
void FreeMemList(TList*& List);
// Deletes from Strings every line Reference does not hold.
void KeepCommonStrings(TStrings* Reference, TStrings* Strings);
// Removes Item from the list and frees it; the former index or -1.
Integer RemoveAndFree(TCustomSortedList* List, TObject* Item);

// Search options: bit 0 case sensitive, bit 1 whole words, bit 2 backward.
constexpr Integer soCaseSensitive = 1;
constexpr Integer soWholeWords = 2;
constexpr Integer soBackward = 4;

// Position in a list of lines: X the 1-based column, Y the 0-based line.
struct TDCPoint {
  Integer X = 0;
  Integer Y = 0;
  bool operator==(const TDCPoint&) const = default;
};

// Replaces the plain substring search: finds Text in Line at or after
// (backward: at or before) Pos, sets Pos to the hit's column and MatchLength
// to its length, and answers whether it found one.
using TSearchMatcher =
    TMethodEvent<bool(const String& Text, const String& Line, Integer& Pos, Integer& MatchLength, bool Backward)>;

bool SearchStrings(const String& Text, TStrings* Strings, Integer Options, TDCPoint& Pos, Integer& MatchLength,
                   const TDCCharSet& Delimiters, const TSearchMatcher& Matcher = TSearchMatcher());
bool SearchStringsCase(const String& Text, TStrings* Strings, bool CaseSensitive, TDCPoint& Pos,
                       const TDCCharSet& Delimiters);
// From column 1 of line 0.
bool SearchStringsFromStart(const String& Text, TStrings* Strings, bool CaseSensitive, TDCPoint& Pos,
                            const TDCCharSet& Delimiters);

// ---------------------------------------------------------------------------
// Published properties and components

// Ordinal kinds as Integer, floating point as Double, strings as String,
// Variant as itself; other kinds and nullptr give Unassigned.
Variant GetPropValue(TObject* Instance, const TPropInfo* PropInfo);
// Ordinal kinds take a String through string-to-integer and a Boolean True as 1.
void SetPropValue(TObject* Instance, const TPropInfo* PropInfo, const Variant& Value);
void SetPropValueByName(TObject* Instance, const String& Name, const Variant& Value);
using TEnumPropProc = std::function<void(Pointer Data, TObject* Instance, const TPropInfo* PropInfo)>;
void EnumProperties(TObject* Instance, TTypeKinds Kinds, bool StoredOnly, const TEnumPropProc& Callback,
                    Pointer Data = nullptr);
// Copies every published value property of Source to Dest's property of the
// same name, except those named in Except.
void CopyProperties(TObject* Source, TObject* Dest, TStrings* Except = nullptr);
// The same for the comma-separated names.
void CopyPropsByName(TObject* Source, TObject* Dest, const String& Names);
String GetObjectNamePath(TPersistent* Obj);
// The unit recorded for the object's class (RegisterClassUnit); empty when none.
String GetObjectUnitName(TObject* Obj);
void RegisterClassUnit(TClass Class, const String& UnitName);
// "Name: TClass", with the name path when Name is empty.
String GetObjectCaption(TPersistent* Obj, const String& Name = String());
// Base + the smallest number not yet used by Owner or its owners.
String UniqueComponentName(TComponent* Owner, const String& Base);
using TEnumNameProc = std::function<void(Pointer Data, const String& Name)>;
void EnumComponentNames(TComponent* Owner, TComponent* Root, TClass ClassRef, const TEnumNameProc& Callback,
                        Pointer Data = nullptr);
void RegisterClassOnce(TClass ClassRef);

// Component streams; a persistent that is not a component goes through a TPersHolder.
void WriteComponentToStream(TStream* Stream, TPersistent* Instance);
void ReadComponentFromStream(TStream* Stream, TPersistent* Instance);
void SaveComponentToTextStream(TStream* Stream, TPersistent* Instance);
void LoadComponentFromTextStream(TStream* Stream, TPersistent* Instance);

// ---------------------------------------------------------------------------
// Design-time class registries. Each entry records the package group current
// at its registration, so that an unloaded package's entries can be dropped.

// The group that new entries record (0: the program itself).
extern Integer DCCurrentGroup;

class TPackagedCollectionItem : public TCollectionItem {
  DECLARE_CLASS(TPackagedCollectionItem, TCollectionItem)
  explicit TPackagedCollectionItem(TCollection* ACollection)
      : TCollectionItem(ACollection), Group(DCCurrentGroup) {}
  Integer Group;
};

// Registration flags, combined when a class is registered again.
constexpr Integer dcrfNoIcon = 1;
constexpr Integer dcrfNonActiveX = 2;

class TClassItem : public TPackagedCollectionItem {
  DECLARE_CLASS(TClassItem, TPackagedCollectionItem)
  explicit TClassItem(TCollection* ACollection) : TPackagedCollectionItem(ACollection) {}
  TClass ItemClass = nullptr;
  String PageName;
  Integer Flags = 0;
};

class TClassItems : public TCollection {
  DECLARE_CLASS(TClassItems, TCollection)
  TClassItems() : TCollection(TClassItem::StaticClass()) {}
  TClassItem* FindClassItem(TClass ItemClass) const;
};

// A class with the editor class that serves it, a caption and a flag.
class TClassEditorInfo : public TPackagedCollectionItem {
  DECLARE_CLASS(TClassEditorInfo, TPackagedCollectionItem)
  explicit TClassEditorInfo(TCollection* ACollection) : TPackagedCollectionItem(ACollection) {}
  TClass ItemClass = nullptr;
  TClass EditorClass = nullptr;
  String Caption;
  bool Flag = false;
  // The value type an edit control's editor or pop-up class serves.
  PTypeInfo ValueType = nullptr;
};
class TPopupClassInfo : public TClassEditorInfo {
  DECLARE_CLASS(TPopupClassInfo, TClassEditorInfo)
  explicit TPopupClassInfo(TCollection* ACollection) : TClassEditorInfo(ACollection) {}
};
class TEditClassInfo : public TClassEditorInfo {
  DECLARE_CLASS(TEditClassInfo, TClassEditorInfo)
  explicit TEditClassInfo(TCollection* ACollection) : TClassEditorInfo(ACollection) {}
};
class TEditSourceClassInfo : public TClassEditorInfo {
  DECLARE_CLASS(TEditSourceClassInfo, TClassEditorInfo)
  explicit TEditSourceClassInfo(TCollection* ACollection) : TClassEditorInfo(ACollection) {}
};

TClassItems* GetClassItems();
TCollection* GetPopupClassInfos();
TCollection* GetEditClassInfos();
TCollection* GetEditSourceClassInfos();
// Appends an entry to one of the three editor registries.
TClassEditorInfo* AddClassEditorInfo(TCollection* Registry, TClass ItemClass, TClass EditorClass,
                                      const String& Caption, bool Flag = false);
// Frees every entry of that group.
void RemoveGroupEntries(TCollection* Collection, Integer Group);
// Registers components on a palette page: each class joins the class
// registry and GetClassItems (an entry already there takes the page and the
// combined flags); then message 2069 is broadcast.
void RegisterDCComponents(const String& Page, std::initializer_list<TClass> Classes, Integer Flags = 0);

// ---------------------------------------------------------------------------
// Broadcast messages to the toolkit's answering objects

struct TDCMessage {
  Cardinal Msg = 0;
  NativeInt WParam = 0;
  NativeInt LParam = 0;
  NativeInt Result = 0;
};

// What an object registered with RegisterAnswer receives.
class IDCMessageAnswer {
public:
  virtual ~IDCMessageAnswer() = default;
  virtual void AnswerMessage(TDCMessage& Message) = 0;
};

// Moves Obj to the end of the list (adds it when absent).
void RegisterAnswer(IDCMessageAnswer* Obj);
void UnregisterAnswer(IDCMessageAnswer* Obj);
// To every registered object, last registered first. True.
bool BroadcastMessage(Cardinal Msg, NativeInt WParam, NativeInt LParam);
// Stops at the first object that leaves a non-zero Result and then answers False.
bool BroadcastMessageUntilHandled(Cardinal Msg, NativeInt WParam, NativeInt LParam);

// The toolkit's refresh request: 2037 with WParam 1 to every answering object.
constexpr Cardinal DCM_REFRESH = 2037;
void DCRefreshRequest();

// One cell of the system's check-box bitmap.
TSize GetCheckBoxCellSize();

// An object that takes part in broadcasts from its creation to its release.
class TMessageAnswer : public TObject, public IDCMessageAnswer {
  DECLARE_CLASS(TMessageAnswer, TObject)
  TMessageAnswer();
  ~TMessageAnswer() override;
  void AnswerMessage(TDCMessage& Message) override {}
};

// ---------------------------------------------------------------------------
// Registry layer: values named by paths relative to the toolkit's base key.

extern String DCRegistryBaseKey;
// Chunk size of long values.
extern Integer LongRegChunkSize;
// Whether the registry takes values of any size (the NT family). Off, long
// binary values are kept as a header and chunks; on by default.
bool IsNTPlatform();
void SetNTPlatform(bool Value);

// The shared registry object (root: the current user).
TRegistry* DCRegistry();

void SplitRegPath(const String& Name, String& KeyPath, String& ValueName);
void WriteRegBinary(const String& Name, const void* Buffer, Integer Size);
// -1 when the key or the value is missing.
Integer GetRegDataSize(const String& Name);
// Bytes read (never more than Size); 0 when the key is missing.
Integer ReadRegBinary(const String& Name, void* Buffer, Integer Size);
void WriteLongRegBinary(const String& Name, const void* Buffer, Integer Size);
Integer ReadLongRegBinary(const String& Name, void* Buffer, Integer Size);
Integer GetLongRegDataSize(const String& Name);
// Integer, floating point, currency, date, string and Boolean values; any
// other type raises "This type isn't supported by WriteToRegistry".
void WriteToRegistry(const String& Name, const Variant& Value);
// The stored value typed like Default; Default when the value is missing.
Variant ReadFromRegistry(const String& Name, const Variant& Default);
void WriteStringsToRegistry(const String& Name, TStrings* Strings);
void ReadStringsFromRegistry(const String& Name, TStrings* Strings);
void SaveComponentToRegistry(const String& Name, TPersistent* Instance, bool AsText);
void LoadComponentFromRegistry(const String& Name, TPersistent* Instance, bool AsText);

// A memory stream over a long binary registry value, written back when freed
// after a change.
class TRegistryStream : public TMemoryStream {
  DECLARE_CLASS(TRegistryStream, TMemoryStream)
  // Mode fmCreate starts an empty value at once; any other mode reads the value.
  TRegistryStream(const String& AName, Word Mode);
  ~TRegistryStream() override;
  Integer Write(const void* Buffer, Integer Count) override;
  // Writes the memory back now when it changed.
  void Flush();

  const String& Name() const { return FName; }
  Integer OriginalSize() const { return FOriginalSize; }
  bool Modified() const { return FModified; }

private:
  String FName;
  Integer FOriginalSize = -1;
  bool FModified = false;
};

// ---------------------------------------------------------------------------
// Option objects: one master instance per class holds the settings and keeps
// them in the registry property by property; every other instance is a
// working copy of the master.
//
// Create them through the class reference (GetOptionsInstance, NewOptions<T>,
// Class->NewInstance()): the master-or-copy decision runs in AfterConstruction.
class TOptionExt : public TPersistent {
  DECLARE_CLASS(TOptionExt, TPersistent)
  TOptionExt() = default;
  ~TOptionExt() override;
  void AfterConstruction() override;

  // Copies every published property from Source.
  void Assign(TPersistent* Source) override;
  virtual void Load();
  virtual void Save();
  // The key below the toolkit's base key (a trailing "\" is added when missing).
  virtual String GetRegistryKey();
  // The class name without its first character.
  virtual String GetKeyName();
  virtual void SetDefaults() {}
  virtual void Changed() {}
  // A copy hands its values to the master; the master announces its change.
  virtual void ApplyToMaster();
  void Apply() { ApplyToMaster(); }
  // The object whose published properties are stored.
  virtual TPersistent* GetStoredObject() { return this; }

  void BeginUpdate() { FUpdateCount++; }
  void EndUpdate();
  // A copy always; the master inside BeginUpdate/EndUpdate.
  bool IsLocked() const { return !FIsMaster || FUpdateCount > 0; }
  bool IsMaster() const { return FIsMaster; }
  TOptionExt* Master() const { return FMaster; }
  Integer UpdateCount() const { return FUpdateCount; }

private:
  Integer FUpdateCount = 0;
  TOptionExt* FMaster = nullptr;
  bool FIsMaster = false;
};

// The master of the class, created on first use.
TOptionExt* GetOptionsInstance(TClass OptionsClass);
template <class T>
T* NewOptions() {
  return static_cast<T*>(T::StaticClass()->NewInstance());
}
// Saves every master, then frees them all (at program end).
void SaveAndFreeOptionMasters();
// Reads or writes Instance's stored published properties under Key.
void LoadPropertiesFromRegistry(TPersistent* Instance, const String& Key);
void SavePropertiesToRegistry(TPersistent* Instance, const String& Key);

// ---------------------------------------------------------------------------
// Class-parameter registry

class TParamListData : public TObject {
  DECLARE_CLASS(TParamListData, TObject)
  TParamListData() = default;
  Variant Value;
};

class TObjectParamListItem : public TPackagedCollectionItem {
  DECLARE_CLASS(TObjectParamListItem, TPackagedCollectionItem)
  explicit TObjectParamListItem(TCollection* ACollection);
  ~TObjectParamListItem() override;
  TClass ItemClass = nullptr;
  bool Enabled = true;
  // Parameter name -> TParamListData (owned); sorted, case ignored.
  TStringList* Params;
  void SetParam(const String& Name, const Variant& Value);
};

class TObjectParamList : public TCollection {
  DECLARE_CLASS(TObjectParamList, TCollection)
  TObjectParamList() : TCollection(TObjectParamListItem::StaticClass()) {}
  TObjectParamListItem* Items(Integer Index) const {
    return static_cast<TObjectParamListItem*>(TCollection::Items(Index));
  }
};

TObjectParamList* GetObjectParamList();
TObjectParamListItem* RegisterClassParams(TClass Class, const std::vector<String>& Names,
                                          const std::vector<Variant>& Values);
// Null when the item has no such parameter.
Variant GetParam(TObjectParamListItem* Item, const String& Name);
// Relation 0: BaseClass inherits from the item's class; 1: the item's class
// inherits from BaseClass; 2: the same class. MatchMode for strings: bit 0
// ignore case, bit 1 either contains the other. With a ResultList every match
// is appended and nullptr comes back.
TObjectParamListItem* FindRegisteredClass(TClass BaseClass, const std::vector<String>& Names,
                                          const std::vector<Variant>& Values, Integer MatchMode, Integer Mode,
                                          TList* ResultList = nullptr);
TObjectParamListItem* FindRegisteredAncestor(TClass BaseClass, const std::vector<String>& Names,
                                             const std::vector<Variant>& Values, Integer MatchMode = 0);
TObjectParamListItem* FindRegisteredDescendant(TClass BaseClass, const std::vector<String>& Names,
                                               const std::vector<Variant>& Values, Integer MatchMode = 0);
void RegisterEnvironmentOptions(TClass Class);

// A keyboard scheme: fills the key bindings of a control.
using TKeyboardInitProc = void (*)(TObject* Control);
void RegisterKeyboardClass(TClass Class, const String& InitName, TKeyboardInitProc InitProc);
// The scheme registered for a descendant of BaseClass under InitName (case
// ignored); nullptr when none.
TKeyboardInitProc FindKeyboardInitProc(TClass BaseClass, const String& InitName);

// ---------------------------------------------------------------------------
// Key bindings

// Shift states as a bit set in the class library's order.
using TDCShiftState = Byte;
constexpr TDCShiftState dcssShift = 1;
constexpr TDCShiftState dcssAlt = 2;
constexpr TDCShiftState dcssCtrl = 4;
// A binding that applies in every keyboard state.
constexpr Byte dcAnyKeyState = 255;

// The live shift keys: Shift and Ctrl from the key state, Alt from the
// asynchronous key state.
TDCShiftState GetShiftState();
bool IsAltDown();

using TKeyCommand = TMethodEvent<void()>;

class TKeyData : public TCollectionItem {
  DECLARE_CLASS(TKeyData, TCollectionItem)
  explicit TKeyData(TCollection* ACollection) : TCollectionItem(ACollection) {}
  void Assign(TPersistent* Source) override;
  Byte State = 0;
  Byte NextState = 0;
  Word Key = 0;
  TDCShiftState Shift = 0;
  TKeyCommand Handler;
};

class TKeyList : public TCollection {
  DECLARE_CLASS(TKeyList, TCollection)
  TKeyList() : TCollection(TKeyData::StaticClass()) {}

  TKeyData* AddBinding(Word Key, TDCShiftState Shift, const TKeyCommand& Handler, Byte State, Byte NextState);
  TKeyData* AddKey(Word Key, TDCShiftState Shift, const TKeyCommand& Handler);
  TKeyData* AddKeyAnyState(Word Key, TDCShiftState Shift, const TKeyCommand& Handler);
  // The binding of Key with exactly Shift whose state is State or any;
  // among equal bindings the one added last. nullptr when none.
  TKeyData* FindBinding(Word Key, TDCShiftState Shift, Byte State);
  TKeyData* FindKeyBinding(Word Key, TDCShiftState Shift, Byte State) { return FindBinding(Key, Shift, State); }
  TKeyData* Items(Integer Index) const { return static_cast<TKeyData*>(TCollection::Items(Index)); }

protected:
  void Update(TCollectionItem* Item) override;
  void Notify(TCollectionItem* Item, TCollectionNotification Action) override;

private:
  // The last look-up and its answer.
  TKeyData* FLastFound = nullptr;
  Word FLastKey = 0;
  TDCShiftState FLastShift = 0;
  Byte FLastState = 0;
};

// ---------------------------------------------------------------------------
// Drawing

inline Integer RectWidth(const TRect& R) { return R.Right - R.Left; }
inline Integer RectHeight(const TRect& R) { return R.Bottom - R.Top; }
// Copies SrcRect of Src to DestRect of Dest (stretching when the sizes
// differ), leaving out the pixels of TransparentColor.
void CopyRectTransparent(HDC Dest, const TRect& DestRect, HBITMAP Src, const TRect& SrcRect,
                         COLORREF TransparentColor);

// ---------------------------------------------------------------------------
// Bases of the code editor's syntax parsers and code designers.

// The base of every syntax-colouring parser: turns one line, given the lexer
// state at its start, into one attribute byte per character and the state at
// its end; tells its listeners (the editors) when its rules change.
class TSimpleParser : public TComponent {
  DECLARE_CLASS(TSimpleParser, TComponent)
  explicit TSimpleParser(TComponent* AOwner);
  ~TSimpleParser() override;

  // The current line index (0-based).
  virtual void SetParserIndex(Integer Value) { FParserIndex = Value; }
  void SetCurrentLine(Integer Index) { SetParserIndex(Index); }
  Integer ParserIndex() const { return FParserIndex; }
  // The style object or font of a token kind; none here.
  virtual TObject* GetKindStyle(Integer Kind) { return nullptr; }
  TObject* GetKindFont(Integer Kind) { return GetKindStyle(Kind); }
  // Whether the parser supplies the kind's background colour.
  virtual bool GetKindColor(Integer Kind, Integer& Color) { return false; }
  // Colours Line starting in StartState; answers the state at its end.
  virtual Integer ColorString(const String& Line, Integer StartState, String& Attrs) = 0;
  virtual bool GetOption() { return false; }
  // As many zero bytes as Line has characters.
  virtual void GetLineAttributes(Integer Index, const String& Line, String& Attrs);
  void InitLineAttrs(const String& Line, String& Attrs) { GetLineAttributes(FParserIndex, Line, Attrs); }

  // A listener that is a component is forgotten when it goes away.
  void AddNotifier(const TDCNotifyProc& Method);
  void RemoveNotifier(const TDCNotifyProc& Method);
  TNotifierList* Notifiers() const { return FNotifiers; }

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  Integer FParserIndex = 0;

private:
  TNotifierList* FNotifiers;
};

using TShowSourceEvent = TMethodEvent<void(TObject* Sender, Integer X, Integer Y)>;

// The base of the objects that keep event handlers in a source text.
class TCodeDesigner : public TComponent {
  DECLARE_CLASS(TCodeDesigner, TComponent)
  explicit TCodeDesigner(TComponent* AOwner) : TComponent(AOwner) {}

  virtual void SetStrings(TStrings* Value) = 0;
  virtual TStrings* GetStrings() = 0;
  virtual void DoShowSource(Integer X, Integer Y);
  // The syntax parser class of the designer's language; none here.
  virtual TClass GetParserClass() { return nullptr; }
  virtual void CreateMethod(const String& Name, PTypeInfo TypeData) = 0;
  virtual void ShowMethod(const String& Name) = 0;
  virtual void RenameMethod(const String& OldName, const String& NewName) = 0;
  virtual void RemoveMethod(const String& Name) = 0;
  virtual void RemoveEmptyMethods() = 0;
  virtual void GetMethods(PTypeInfo TypeData, TStrings* List) = 0;
  virtual bool MethodExists(const String& Name) = 0;
  virtual bool IsValidMethodName(const String& Name) = 0;
  // 1 no such handler, 0 one with an empty body, 2 one with a body.
  virtual Integer CheckMethodName(const String& Name) = 0;
  virtual void GetUsedUnits(TStrings* List) = 0;
  virtual void AddUsedUnits(TStrings* List) = 0;
  virtual String GetTypeName(PTypeInfo TypeData) = 0;
  virtual String NewUnitSource(const String& UnitName) = 0;
  virtual String NewFormSource(TComponent* Form, const String& UnitName) = 0;
  virtual bool IsUnitDesigner() { return false; }
  virtual void SourceChanged() {}
  virtual bool FindMethodPos(const String& Name, Integer& X, Integer& Y) = 0;
  virtual bool GetMethodBody(const String& Name, TStrings* Body) = 0;
  virtual void GetDelimiters(String& S);

  TShowSourceEvent OnShowSource;
};

// Registers a designer class with the parameters "CodeDes.ForUnit" and
// "CodeDes.Extension" (the file extension it serves).
TObjectParamListItem* RegisterCodeDesigner(TClass DesignerClass, bool ForUnit, const String& Extension);
// Tells the message-answer objects that Designer goes away.
constexpr Cardinal DCM_DESIGNERREMOVED = 2059;
void NotifyDesignerRemoved(TCodeDesigner* Designer);

// ---------------------------------------------------------------------------
// File systems: the code editor opens, saves, renames, backs up and checks
// its files only through these.

class TFileSystem : public TComponent {
  DECLARE_CLASS(TFileSystem, TComponent)
  explicit TFileSystem(TComponent* AOwner) : TComponent(AOwner) {}

  // RenameFile, raising "Can't rename file %s to file %s" when it fails.
  virtual void CheckedRename(const String& OldName, const String& NewName);
  // DeleteFile of an existing file, raising "Can't delete file %s" when it fails.
  virtual void CheckedDelete(const String& FileName);
  virtual void GetCurrentDir(String& Dir) { Dir.clear(); }
  virtual void SetCurrentDir(const String& Dir) {}
  // Mode: fmCreate, or the low two bits 0 read, 1 write, 2 read/write. The
  // caller frees the stream with Free: a virtual file system writes back then.
  virtual TStream* OpenFileStream(const String& FileName, Word Mode) = 0;
  virtual Integer FileAge(const String& FileName) { return 0; }
  virtual bool RenameFile(const String& OldName, const String& NewName) { return true; }
  virtual bool IsReadOnly(const String& FileName) { return false; }
  virtual bool DeleteFile(const String& FileName) { return true; }
  virtual bool FileExists(const String& FileName) = 0;
  virtual void GetTempFileName(const String& FileName, String& TempName) { TempName = FileName; }
  virtual void GetBackupFileName(const String& FileName, String& BackupName);
  virtual bool IsVirtual() { return false; }
};

// Files on disk.
class TWin32FileSystem : public TFileSystem {
  DECLARE_CLASS(TWin32FileSystem, TFileSystem)
  explicit TWin32FileSystem(TComponent* AOwner) : TFileSystem(AOwner) {}
  void GetCurrentDir(String& Dir) override;
  void SetCurrentDir(const String& Dir) override;
  TStream* OpenFileStream(const String& FileName, Word Mode) override;
  Integer FileAge(const String& FileName) override;
  bool RenameFile(const String& OldName, const String& NewName) override;
  // The file exists and cannot be written.
  bool IsReadOnly(const String& FileName) override;
  bool DeleteFile(const String& FileName) override;
  bool FileExists(const String& FileName) override;
  // A new empty file with a unique name in the file's folder, beginning with
  // the first three characters of the file's name; raises "Can't create
  // temporary filename" with TempName empty.
  void GetTempFileName(const String& FileName, String& TempName) override;
};

// The shared disk file system, made on first use.
TFileSystem* DefaultFileSystem();

// A resource name "Type\Name" (extension dropped): the numeric type of a
// standard "RT_" name, else the type's own name.
struct TResourceId {
  Integer TypeId = 0;  // 0: TypeName names it
  String TypeName;
  String Name;
};
TResourceId ParseResourceFileName(const String& FileName);

// The resources of an executable or library (a PE file) as files named
// "Type\Name": read from the file's resource directory, written by rewriting
// the file (see TResourceWriter).
class TResFileSystem : public TFileSystem {
  DECLARE_CLASS(TResFileSystem, TFileSystem)
  explicit TResFileSystem(TComponent* AOwner) : TFileSystem(AOwner) {}
  const String& FileName() const { return FFileName; }
  void SetFileName(const String& Value) { FFileName = Value; }
  TStream* OpenFileStream(const String& FileName, Word Mode) override;
  bool FileExists(const String& FileName) override;
  bool IsVirtual() override { return true; }

private:
  String FFileName;
};

// A resource's bytes in memory, written back into the file when freed after a change.
class TResWriteStream : public TMemoryStream {
  DECLARE_CLASS(TResWriteStream, TMemoryStream)
  TResWriteStream() = default;
  Integer Write(const void* Buffer, Integer Count) override;
  // Writes back (Free raises "Error updating resource" and the like; delete drops it).
  void BeforeDestruction() override;

  String ModuleFileName;
  TResourceId Resource;
  Int64 OriginalSize = 0;
  bool Modified = false;
};

// Replaces the data of an existing resource of a PE file whose resource
// section is the last thing in the file: the new data is appended to the
// section and the old bytes stay unreferenced. The file is written as a copy
// that replaces it only when complete; on any error it is left as it was.
class TResourceWriter {
public:
  static void UpdateResource(const String& FileName, const TResourceId& Resource, const void* Data, Integer Size);
};
// The bytes of a resource of a PE file; false when the file or resource is missing.
bool ReadPEResource(const String& FileName, const TResourceId& Resource, String& Data);
