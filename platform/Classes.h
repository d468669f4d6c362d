// The class library's base classes: persistent objects, components with
// owner-based lifetime, lists, string lists, collections, bit sets and streams.
#pragma once

#include "platform/LargeBlocks.h"
#include "platform/SysUtils.h"
#include "platform/System.h"
#include "platform/TypInfo.h"

#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

// The exceptions raised here (EListError, EStreamError, EReadError,
// EFOpenError, EClassNotFound, EComponentError, ...) are declared in SysUtils.h.

// The class library's messages.
inline constexpr const char* SListIndexError = "List index out of bounds (%d)";
inline constexpr const char* SListCapacityError = "List capacity out of bounds (%d)";
inline constexpr const char* SListCountError = "List count out of bounds (%d)";
inline constexpr const char* SSortedListError = "Operation not allowed on sorted list";
inline constexpr const char* SDuplicateString = "String list does not allow duplicates";
inline constexpr const char* SDuplicateName = "A component named %s already exists";
inline constexpr const char* SInvalidName = "'%s' is not a valid component name";
inline constexpr const char* SReadError = "Stream read error";
inline constexpr const char* SWriteError = "Stream write error";
inline constexpr const char* SFCreateError = "Cannot create file \"%s\". %s";
inline constexpr const char* SFOpenError = "Cannot open file \"%s\". %s";
inline constexpr const char* SFWriteError = "Cannot write file \"%s\". %s";
inline constexpr const char* SAssignError = "Cannot assign a %s to a %s";
inline constexpr const char* SBitsIndexError = "Bits index out of range";
inline constexpr const char* SInvalidPropertyValue = "Invalid property value";
inline constexpr const char* SUnknownProperty = "Property %s does not exist";
inline constexpr const char* SClassNotFound = "Class %s not found";
inline constexpr const char* SResNotFound = "Resource %s not found";

class TStream;
class TFileReplacement;
class TFiler;
class TReader;
class TWriter;
class TPersistent;
class TComponent;
class TStrings;

// ---------------------------------------------------------------------------
// TList: a list of untyped pointers.
enum TListNotification { lnAdded, lnExtracted, lnDeleted };
using TListSortCompare = std::function<int(Pointer, Pointer)>;

class TList : public TObject {
  DECLARE_CLASS(TList, TObject)
  TList() = default;
  ~TList() override;

  Integer Add(Pointer item);
  void Clear();
  void Delete(Integer index);
  void Exchange(Integer index1, Integer index2);
  TList* Expand();
  // Removes the item without the list's "deleted" notification; answers it or nullptr.
  Pointer Extract(Pointer item);
  Pointer First() const;
  Pointer Last() const;
  Integer IndexOf(Pointer item) const;
  void Insert(Integer index, Pointer item);
  void Move(Integer curIndex, Integer newIndex);
  Integer Remove(Pointer item);
  // Drops every nullptr item.
  void Pack();
  void Sort(const TListSortCompare& compare);
  void Assign(const TList* source);

  Integer Count() const { return static_cast<Integer>(FList.size()); }
  void SetCount(Integer value);
  Integer Capacity() const { return static_cast<Integer>(FList.capacity()); }
  void SetCapacity(Integer value);
  Pointer Items(Integer index) const;
  void SetItems(Integer index, Pointer item);
  Pointer operator[](Integer index) const { return Items(index); }
  Pointer* List() { return FList.data(); }

  [[noreturn]] static void Error(const String& msg, Integer data);

protected:
  virtual void Notify(Pointer ptr, TListNotification action) {}
  // A list of a million records grows through megabytes: large storage comes
  // in large blocks rather than in fresh pages at every growth.
  std::vector<Pointer, TLargeBlockAllocator<Pointer>> FList;
};

// A list that a lock guards (LockList ... UnlockList).
enum TDuplicates { dupIgnore, dupAccept, dupError };
class TThreadList : public TObject {
  DECLARE_CLASS(TThreadList, TObject)
  TThreadList() = default;
  void Add(Pointer item);
  void Clear();
  TList* LockList();
  void Remove(Pointer item);
  void UnlockList();
  TDuplicates Duplicates = dupIgnore;

private:
  std::recursive_mutex FLock;
  TList FList;
};

// ---------------------------------------------------------------------------
// TPersistent: objects that can be assigned and stored.
class TPersistent : public TObject {
  DECLARE_CLASS(TPersistent, TObject)
  TPersistent() = default;
  // Copies Source into this; raises EConvertError-like EInvalidCast
  // "Cannot assign a X to a Y" when neither side knows how.
  virtual void Assign(TPersistent* source);
  virtual String GetNamePath();

protected:
  virtual void AssignTo(TPersistent* dest);
  // Custom data stored in form descriptions beside the published properties.
  virtual void DefineProperties(TFiler* filer) {}
  virtual TPersistent* GetOwner() { return nullptr; }
  [[noreturn]] void AssignError(TPersistent* source);

  friend class TReader;
  friend class TWriter;
  friend class TCollection;
  friend class TCollectionItem;
  friend TPersistent* GetPersistentOwner(TPersistent*);
};

inline TPersistent* GetPersistentOwner(TPersistent* p) { return p ? p->GetOwner() : nullptr; }

// ---------------------------------------------------------------------------
// Collections of persistent items.
class TCollection;

class TCollectionItem : public TPersistent {
  DECLARE_CLASS(TCollectionItem, TPersistent)
  explicit TCollectionItem(TCollection* collection);
  ~TCollectionItem() override;

  TCollection* Collection() const { return FCollection; }
  void SetCollection(TCollection* value);
  Integer ID() const { return FID; }
  Integer Index() const;
  virtual void SetIndex(Integer value);
  virtual String DisplayName();
  virtual void SetDisplayName(const String& value);
  String GetNamePath() override;

protected:
  // Tells the collection that this item (or, with allItems, every item) changed.
  void Changed(bool allItems);
  TPersistent* GetOwner() override;

private:
  friend class TCollection;
  TCollection* FCollection = nullptr;
  Integer FID = 0;
};

enum TCollectionNotification { cnAdded, cnExtracting, cnDeleting };

class TCollection : public TPersistent {
  DECLARE_CLASS(TCollection, TPersistent)
  explicit TCollection(TClass itemClass);
  ~TCollection() override;

  TCollectionItem* Add();
  // Add() typed to the item class.
  template <class T>
  T* AddItem() { return static_cast<T*>(Add()); }
  TCollectionItem* Insert(Integer index);
  void Delete(Integer index);
  void Clear();
  void Assign(TPersistent* source) override;
  virtual void BeginUpdate();
  virtual void EndUpdate();
  TCollectionItem* FindItemID(Integer id) const;
  String GetNamePath() override;

  Integer Count() const { return static_cast<Integer>(FItems.size()); }
  TClass ItemClass() const { return FItemClass; }
  // Inline: a grid or a query reads an item for every cell.
  TCollectionItem* Items(Integer index) const {
    if (index < 0 || index >= Count()) TList::Error(SListIndexError, index);
    return FItems[std::size_t(index)];
  }
  void SetItems(Integer index, TCollectionItem* value);
  TCollectionItem* operator[](Integer index) const { return Items(index); }
  Integer UpdateCount() const { return FUpdateCount; }
  TPersistent* Owner() { return GetOwner(); }
  // The owner's property that holds this collection ("Items", "Columns", ...).
  String PropName();
  void SetPropName(const String& name) { FPropName = name; }

  // Columns a collection editor shows beside each item: how many, the
  // caption of one, and an item's text in it. A plain collection has none;
  // its items' text is their display name.
  virtual Integer GetAttrCount() { return 0; }
  virtual String GetAttr(Integer index) { return String(); }
  virtual String GetItemAttr(Integer index, Integer itemIndex);

protected:
  virtual void Added(TCollectionItem* item) {}
  virtual void Deleting(TCollectionItem* item) {}
  virtual void Notify(TCollectionItem* item, TCollectionNotification action);
  void Changed();
  // An item's properties changed; nullptr: the collection as a whole.
  virtual void Update(TCollectionItem* item) {}
  virtual void SetItemName(TCollectionItem* item) {}
  Integer NextID() const { return FNextID; }

private:
  friend class TCollectionItem;
  void InsertItem(TCollectionItem* item);
  void RemoveItem(TCollectionItem* item);
  TClass FItemClass;
  std::vector<TCollectionItem*> FItems;
  Integer FUpdateCount = 0;
  Integer FNextID = 0;
  String FPropName;
};

// A collection that names its owner (shown in name paths and found by the writer).
class TOwnedCollection : public TCollection {
  DECLARE_CLASS(TOwnedCollection, TCollection)
  TOwnedCollection(TPersistent* owner, TClass itemClass) : TCollection(itemClass), FOwner(owner) {}

protected:
  TPersistent* GetOwner() override { return FOwner; }

private:
  TPersistent* FOwner;
};

// ---------------------------------------------------------------------------
// String lists.
class TStrings : public TPersistent {
  DECLARE_CLASS(TStrings, TPersistent)
  TStrings() = default;

  virtual Integer Add(const String& s);
  virtual Integer AddObject(const String& s, TObject* obj);
  void Append(const String& s) { Add(s); }
  virtual void AddStrings(TStrings* strings);
  void Assign(TPersistent* source) override;
  void BeginUpdate();
  void EndUpdate();
  virtual void Clear() = 0;
  virtual void Delete(Integer index) = 0;
  bool Equals(TStrings* strings);
  virtual void Exchange(Integer index1, Integer index2);
  virtual Integer IndexOf(const String& s);
  virtual Integer IndexOfName(const String& name);
  Integer IndexOfObject(TObject* obj);
  virtual void Insert(Integer index, const String& s) = 0;
  void InsertObject(Integer index, const String& s, TObject* obj);
  virtual void Move(Integer curIndex, Integer newIndex);
  virtual void LoadFromFile(const String& fileName);
  virtual void LoadFromStream(TStream* stream);
  virtual void SaveToFile(const String& fileName);
  virtual void SaveToStream(TStream* stream);

  Integer Count() const { return GetCount(); }
  virtual Integer Capacity() const { return GetCount(); }
  virtual void SetCapacity(Integer) {}
  String Strings(Integer index) const { return Get(index); }
  void SetStrings(Integer index, const String& s) { Put(index, s); }
  String operator[](Integer index) const { return Get(index); }
  TObject* Objects(Integer index) const { return GetObject(index); }
  void SetObjects(Integer index, TObject* obj) { PutObject(index, obj); }
  String Names(Integer index) const;
  String Values(const String& name);
  void SetValues(const String& name, const String& value);
  String ValueFromIndex(Integer index) const;
  void SetValueFromIndex(Integer index, const String& value);
  // Every line followed by CR LF; setting splits on CR LF, LF and CR.
  virtual String Text() const;
  virtual void SetText(const String& text);
  String CommaText();
  void SetCommaText(const String& value);
  String DelimitedText() const;
  void SetDelimitedText(const String& value);
  char Delimiter() const { return FDelimiter; }
  void SetDelimiter(char c) { FDelimiter = c; }
  char QuoteChar() const { return FQuoteChar; }
  void SetQuoteChar(char c) { FQuoteChar = c; }
  char NameValueSeparator() const { return FNameValueSeparator; }
  void SetNameValueSeparator(char c) { FNameValueSeparator = c; }
  Integer UpdateCount() const { return FUpdateCount; }

protected:
  void DefineProperties(TFiler* filer) override;
  [[noreturn]] void Error(const String& msg, Integer data) const;
  virtual String Get(Integer index) const = 0;
  virtual Integer GetCount() const = 0;
  virtual TObject* GetObject(Integer index) const { return nullptr; }
  virtual void Put(Integer index, const String& s);
  virtual void PutObject(Integer index, TObject* obj) {}
  virtual void SetUpdateState(bool updating) {}
  // Compares two strings the way IndexOf does (without regard to case here).
  virtual int CompareStrings(const String& s1, const String& s2) const;

private:
  Integer FUpdateCount = 0;
  char FDelimiter = ',';
  char FQuoteChar = '"';
  char FNameValueSeparator = '=';
};

class TStringList;
using TStringListSortCompare = std::function<int(TStringList*, Integer, Integer)>;

class TStringList : public TStrings {
  DECLARE_CLASS(TStringList, TStrings)
  TStringList() = default;
  ~TStringList() override;

  Integer Add(const String& s) override;
  Integer AddObject(const String& s, TObject* obj) override;
  void Clear() override;
  void Delete(Integer index) override;
  void Exchange(Integer index1, Integer index2) override;
  // Binary search of a sorted list; Index is where S is or would go.
  virtual bool Find(const String& s, Integer& index);
  Integer IndexOf(const String& s) override;
  void Insert(Integer index, const String& s) override;
  virtual void InsertItem(Integer index, const String& s, TObject* obj);
  virtual void Sort();
  virtual void CustomSort(const TStringListSortCompare& compare);

  TDuplicates Duplicates() const { return FDuplicates; }
  void SetDuplicates(TDuplicates d) { FDuplicates = d; }
  bool Sorted() const { return FSorted; }
  void SetSorted(bool value);
  bool CaseSensitive() const { return FCaseSensitive; }
  void SetCaseSensitive(bool value);
  Integer Capacity() const override { return static_cast<Integer>(FList.capacity()); }
  void SetCapacity(Integer value) override;
  TNotifyEvent OnChange;
  TNotifyEvent OnChanging;

protected:
  virtual void Changed();
  virtual void Changing();
  String Get(Integer index) const override;
  Integer GetCount() const override { return static_cast<Integer>(FList.size()); }
  TObject* GetObject(Integer index) const override;
  void Put(Integer index, const String& s) override;
  void PutObject(Integer index, TObject* obj) override;
  void SetUpdateState(bool updating) override;
  int CompareStrings(const String& s1, const String& s2) const override;

private:
  struct Item {
    String S;
    TObject* Obj;
  };
  void CheckIndex(Integer index) const;
  std::vector<Item> FList;
  TDuplicates FDuplicates = dupIgnore;
  bool FSorted = false;
  bool FCaseSensitive = false;
};

// ---------------------------------------------------------------------------
// TBits: a growable array of bits.
class TBits : public TObject {
  DECLARE_CLASS(TBits, TObject)
  TBits() = default;
  // Index of the first clear bit (Size when all are set).
  Integer OpenBit() const;
  Integer Size() const { return static_cast<Integer>(FBits.size()); }
  void SetSize(Integer value);
  bool Bits(Integer index) const;
  void SetBits(Integer index, bool value);
  bool operator[](Integer index) const { return Bits(index); }

private:
  std::vector<bool> FBits;
};

// ---------------------------------------------------------------------------
// Streams.
enum TSeekOrigin { soBeginning, soCurrent, soEnd };
constexpr Word soFromBeginning = 0;
constexpr Word soFromCurrent = 1;
constexpr Word soFromEnd = 2;

constexpr Word fmCreate = 0xFFFF;
constexpr Word fmOpenRead = 0x0000;
constexpr Word fmOpenWrite = 0x0001;
constexpr Word fmOpenReadWrite = 0x0002;
constexpr Word fmShareCompat = 0x0000;
constexpr Word fmShareExclusive = 0x0010;
constexpr Word fmShareDenyWrite = 0x0020;
constexpr Word fmShareDenyRead = 0x0030;
constexpr Word fmShareDenyNone = 0x0040;

class TStream : public TObject {
  DECLARE_CLASS(TStream, TObject)
  TStream() = default;

  // Reads or writes up to Count bytes; answers how many moved.
  virtual Integer Read(void* buffer, Integer count) = 0;
  virtual Integer Write(const void* buffer, Integer count) = 0;
  virtual Int64 Seek(Int64 offset, TSeekOrigin origin) = 0;
  // Origin soFromBeginning, soFromCurrent or soFromEnd.
  Int64 Seek(Int64 offset, Word origin) { return Seek(offset, static_cast<TSeekOrigin>(origin)); }
  Int64 Seek(Int64 offset, int origin) { return Seek(offset, static_cast<TSeekOrigin>(origin)); }
  // Raise EReadError "Stream read error" / EWriteError "Stream write error"
  // when not every byte moves.
  void ReadBuffer(void* buffer, Integer count);
  void WriteBuffer(const void* buffer, Integer count);
  // Copies Count bytes from Source's position; 0 copies all of Source from its start.
  Int64 CopyFrom(TStream* source, Int64 count);

  Int64 Position() { return Seek(0, soCurrent); }
  void SetPosition(Int64 pos) { Seek(pos, soBeginning); }
  virtual Int64 Size();
  virtual void SetSize(Int64 newSize) {}

  // Form descriptions (text form) read into or written from components.
  TComponent* ReadComponent(TComponent* instance);
  TComponent* ReadComponentRes(TComponent* instance);
  void WriteComponent(TComponent* instance);
  void WriteComponentRes(const String& resName, TComponent* instance);
  void WriteDescendent(TComponent* instance, TComponent* ancestor);
  void WriteDescendentRes(const String& resName, TComponent* instance, TComponent* ancestor);
  // Whole stream from the current position as a string; and the reverse.
  String ReadString(Integer count);
  void WriteString(const String& s) { WriteBuffer(s.data(), static_cast<Integer>(s.size())); }
};

// A stream over an operating-system file descriptor.
class THandleStream : public TStream {
  DECLARE_CLASS(THandleStream, TStream)
  explicit THandleStream(int handle) : FHandle(handle) {}
  Integer Read(void* buffer, Integer count) override;
  Integer Write(const void* buffer, Integer count) override;
  Int64 Seek(Int64 offset, TSeekOrigin origin) override;
  using TStream::Seek;
  void SetSize(Int64 newSize) override;
  int Handle() const { return FHandle; }

protected:
  int FHandle;
};

class TFileStream : public THandleStream {
  DECLARE_CLASS(TFileStream, THandleStream)
  // Mode: fmCreate or fmOpenRead/fmOpenWrite/fmOpenReadWrite, or-ed with a
  // share mode (accepted, not enforced). Raises EFCreateError / EFOpenError.
  TFileStream(const String& fileName, Word mode);
  ~TFileStream() override;
  const String& FileName() const { return FFileName; }

protected:
  // Over a descriptor opened by a derived class, which owns it.
  TFileStream(int handle, const String& fileName) : THandleStream(handle), FFileName(fileName) {}

private:
  String FFileName;
};

// A file written whole or not at all, for every file the user names or owns:
// the bytes go to a new file beside FileName, which Commit puts in its place.
// Freed without Commit (a failure on the way), the new file goes and the old
// one stays as it was. The new file keeps the old one's permissions; a device
// or a pipe is written in place (TFileReplacement of platform/FileStore.h).
// Raises EFCreateError when the file cannot be made (a folder or a read-only
// file of that name, a missing folder, no rights) and EWriteError naming the
// file and the reason when a write or the commit fails.
class TSafeFileStream : public TFileStream {
  DECLARE_CLASS(TSafeFileStream, TFileStream)
  explicit TSafeFileStream(const String& fileName);
  ~TSafeFileStream() override;
  Integer Write(const void* buffer, Integer count) override;
  // Puts the written file in place; the stream is closed afterwards.
  void Commit();
  bool Committed() const { return FCommitted; }

private:
  std::unique_ptr<TFileReplacement> FFile;
  bool FCommitted = false;
};

// Writes a whole file through a TSafeFileStream: Write fills the stream, and
// the file is put in place only when it returns.
void SaveFileSafely(const String& fileName, const std::function<void(TStream*)>& write);

class TCustomMemoryStream : public TStream {
  DECLARE_CLASS(TCustomMemoryStream, TStream)
  TCustomMemoryStream() = default;
  Integer Read(void* buffer, Integer count) override;
  Int64 Seek(Int64 offset, TSeekOrigin origin) override;
  using TStream::Seek;
  Int64 Size() override { return FSize; }
  void SaveToStream(TStream* stream);
  void SaveToFile(const String& fileName);
  Pointer Memory() const { return FMemory; }

protected:
  void SetPointer(Pointer ptr, Int64 size) {
    FMemory = ptr;
    FSize = size;
  }
  Pointer FMemory = nullptr;
  Int64 FSize = 0;
  Int64 FPosition = 0;
};

class TMemoryStream : public TCustomMemoryStream {
  DECLARE_CLASS(TMemoryStream, TCustomMemoryStream)
  TMemoryStream() = default;
  ~TMemoryStream() override;
  void Clear();
  void LoadFromStream(TStream* stream);
  void LoadFromFile(const String& fileName);
  void SetSize(Int64 newSize) override;
  Integer Write(const void* buffer, Integer count) override;
  Int64 Capacity() const { return FCapacity; }
  void SetCapacity(Int64 value);

private:
  Int64 FCapacity = 0;
};

// A stream over a string (bytes as they are).
class TStringStream : public TStream {
  DECLARE_CLASS(TStringStream, TStream)
  explicit TStringStream(const String& s = String()) : FDataString(s) {}
  Integer Read(void* buffer, Integer count) override;
  Integer Write(const void* buffer, Integer count) override;
  Int64 Seek(Int64 offset, TSeekOrigin origin) override;
  using TStream::Seek;
  Int64 Size() override { return static_cast<Int64>(FDataString.size()); }
  void SetSize(Int64 newSize) override;
  String ReadString(Integer count);
  void WriteString(const String& s);
  const String& DataString() const { return FDataString; }

private:
  String FDataString;
  Int64 FPosition = 0;
};

// Horizontal alignment of a text or value.
VELTRANE_ENUM(TAlignment, taLeftJustify, taRightJustify, taCenter);

// ---------------------------------------------------------------------------
// Components.
enum TOperation { opInsert, opRemove };
VELTRANE_ENUM(TComponentStateItem, csLoading, csReading, csWriting, csDestroying, csDesigning, csAncestor,
              csUpdating, csFixups, csFreeNotification, csInline, csDesignInstance);
using TComponentState = TSet<TComponentStateItem>;
VELTRANE_ENUM(TComponentStyleItem, csInheritable, csCheckPropAvail, csSubComponent, csTransient);
using TComponentStyle = TSet<TComponentStyleItem>;

using TGetChildProc = std::function<void(TComponent*)>;
using TGetStrProc = TMethodEvent<void(const String&)>;

class TComponent : public TPersistent {
  DECLARE_CLASS(TComponent, TPersistent)
  explicit TComponent(TComponent* owner);
  ~TComponent() override;
  void BeforeDestruction() override;

  TComponent* Owner() const { return FOwner; }
  const String& Name() const { return FName; }
  virtual void SetName(const String& newName);
  NativeInt Tag() const { return FTag; }
  void SetTag(NativeInt value) { FTag = value; }
  // Where a component without a window sits on its form in the designer:
  // left in the low and top in the high 16 bits (stored as "Left" and "Top").
  Integer DesignInfo() const { return FDesignInfo; }
  void SetDesignInfo(Integer value) { FDesignInfo = value; }
  TComponentState ComponentState() const { return FComponentState; }
  TComponentStyle ComponentStyle() const { return FComponentStyle; }

  Integer ComponentCount() const { return static_cast<Integer>(FComponents.size()); }
  TComponent* Components(Integer index) const;
  Integer ComponentIndex() const;
  void SetComponentIndex(Integer value);
  // By name without regard to case; nullptr when absent or Name is empty.
  TComponent* FindComponent(const String& name) const;
  void InsertComponent(TComponent* component);
  void RemoveComponent(TComponent* component);
  void DestroyComponents();
  void Destroying();

  // Ask to be told (Notification opRemove) when Component is freed.
  void FreeNotification(TComponent* component);
  void RemoveFreeNotification(TComponent* component);

  String GetNamePath() override;
  // Children the writer stores inside this component's description.
  virtual void GetChildren(const TGetChildProc& proc, TComponent* root) {}
  virtual TComponent* GetChildOwner() { return nullptr; }
  virtual TComponent* GetChildParent() { return this; }
  virtual void SetChildOrder(TComponent* child, Integer order) {}
  virtual bool HasParent() { return false; }
  virtual TComponent* GetParentComponent() { return nullptr; }
  virtual void SetParentComponent(TComponent* value) {}
  // A sub-component is stored as a nested object of its owner, not by reference.
  void SetSubComponent(bool value);
  void SetDesigning(bool value, bool setChildren = true);
  void SetInline(bool value);

  virtual void Loaded();
  virtual void ReadState(TReader* reader);
  virtual void WriteState(TWriter* writer);
  virtual void Updating();
  virtual void Updated();
  virtual void ValidateRename(TComponent* component, const String& curName, const String& newName);
  virtual void ValidateContainer(TComponent* component);
  virtual void ValidateInsert(TComponent* component) {}

  // Component state changes the reader and writer make.
  void SetComponentState(TComponentState s) { FComponentState = s; }
  void IncludeState(TComponentStateItem s) { FComponentState.Include(s); }
  void ExcludeState(TComponentStateItem s) { FComponentState.Exclude(s); }

  // A class whose Notification acts only on components it asked FreeNotification of says so once:
  // its components are then told of their siblings coming and going only after they ask.
  static void DeclareQuietNotification(TClass cls);

protected:
  virtual void Notification(TComponent* component, TOperation operation);
  virtual void ChangeName(const String& newName) { FName = newName; }
  void DefineProperties(TFiler* filer) override;
  // Points the owner's published field of this name at this component (or clears it).
  void SetReference(bool enable);
  TPersistent* GetOwner() override { return FOwner; }
  TComponentStyle FComponentStyle{csInheritable};

private:
  void Insert(TComponent* component);
  void Remove(TComponent* component);
  void RemoveNotification(TComponent* component);
  void SendFreeNotifications();
  // Tells the owned components that hear (see FListeners) of Component's coming or going.
  void NotifyOwned(TComponent* component, TOperation operation);
  // Sorts the owned components not yet sorted into those that hear and those that need not, all but
  // Pending (a component being inserted may not be whole yet).
  void SettleListeners(TComponent* pending);
  // Whether this component's Notification could act on a sibling's coming or going.
  bool HearsSiblings();
  // From now on this component hears of its siblings, whatever its class.
  void MarkHearing();
  void IndexName(TComponent* component, bool add);

  TComponent* FOwner = nullptr;
  String FName;
  NativeInt FTag = 0;
  Integer FDesignInfo = 0;
  std::vector<TComponent*> FComponents;
  std::vector<TComponent*> FFreeNotifies;
  TComponentState FComponentState;
  // An owner of hundreds of components tells of each one coming and going only those owned components
  // whose Notification could act on it: FListeners, in the order of FComponents. Components inserted
  // since the last notification are in FUnsettled (newer than every listener) until sorted.
  enum class THearing : unsigned char { Unsettled, Quiet, Hears };
  THearing FHearing = THearing::Unsettled;
  bool FHearsAlways = false;
  bool FListenersStale = false;
  std::vector<TComponent*> FListeners;
  std::vector<TComponent*> FUnsettled;
  // Owned components by upper-case name, kept once FindComponent meets many of them.
  std::unique_ptr<std::unordered_multimap<String, TComponent*>> FNames;
};

// A non-visual container of components, built from its form description.
class TDataModule : public TComponent {
  DECLARE_CLASS(TDataModule, TComponent)
  explicit TDataModule(TComponent* owner);
  ~TDataModule() override;
  void GetChildren(const TGetChildProc& proc, TComponent* root) override;
  void AfterConstruction() override;
  void BeforeDestruction() override;
  TNotifyEvent OnCreate;
  TNotifyEvent OnDestroy;

private:
  bool FCreated = false;
};
// Told of every data module made (true) and freed (false); the screen keeps its list with it.
extern void (*DataModuleListHook)(TDataModule* module, bool added);

// ---------------------------------------------------------------------------
// Filer: what DefineProperties sees while a component is read or written.
class TFiler : public TObject {
  DECLARE_CLASS(TFiler, TObject)
  TFiler() = default;
  // A custom property stored with the reader/writer's value calls.
  virtual void DefineProperty(const String& name, const std::function<void(TReader*)>& readData,
                              const std::function<void(TWriter*)>& writeData, bool hasData) = 0;
  // A custom property stored as a block of bytes ({ hex } in the text form).
  virtual void DefineBinaryProperty(const String& name, const std::function<void(TStream*)>& readData,
                                    const std::function<void(TStream*)>& writeData, bool hasData) = 0;
  TComponent* Root() const { return FRoot; }
  TComponent* LookupRoot() const { return FLookupRoot; }
  TPersistent* Ancestor() const { return FAncestor; }
  void SetAncestor(TPersistent* a) { FAncestor = a; }

protected:
  TComponent* FRoot = nullptr;
  TComponent* FLookupRoot = nullptr;
  TPersistent* FAncestor = nullptr;
};

// Global loading bracket: components loaded inside it share one fix-up pass.
void BeginGlobalLoading();
void NotifyGlobalLoading();
void EndGlobalLoading();

// Finds a component (a form or data module) by name outside the root being
// read, for references like "Form2.Button1"; set by the window layer.
using TFindGlobalComponent = std::function<TComponent*(const String& name)>;
void RegisterFindGlobalComponentProc(const TFindGlobalComponent& proc);
TComponent* FindGlobalComponent(const String& name);

// Reports the exception being handled (call it inside a catch) to the user;
// the program points it at its application's box. Empty: callers re-raise.
extern std::function<void(TObject* Sender)> ApplicationHandleException;

// "A.B.C": a component below Root by dotted names.
TComponent* FindNestedComponent(TComponent* root, const String& namePath);

#include "platform/Streaming.h"
