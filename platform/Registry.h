// The registry: a per-user store of keys and typed values, kept in text files
// under the user's configuration directory, with the raw key functions and
// the class library's TRegistry, TRegIniFile and TRegistryIniFile over them.
//
// Each hive is one file (see RegistryFileName); every change is written at
// once (temporary file + rename), so nothing is lost when the program stops.
// Key names keep the case they were created with and are looked up ignoring
// case. A file changed by another process is read again on the next access.
#pragma once

#include "platform/IniFiles.h"
#include "platform/SysUtils.h"

#include <vector>

// A key handle: one of the predefined roots below or a handle returned by
// RegOpenKeyEx/RegCreateKeyEx. 0 is no key.
using HKEY = NativeUInt;
using REGSAM = DWORD;

constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000u;
constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;
constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;
constexpr HKEY HKEY_USERS = 0x80000003u;
constexpr HKEY HKEY_PERFORMANCE_DATA = 0x80000004u;
constexpr HKEY HKEY_CURRENT_CONFIG = 0x80000005u;
constexpr HKEY HKEY_DYN_DATA = 0x80000006u;

// Value types.
constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_DWORD_BIG_ENDIAN = 5;
constexpr DWORD REG_LINK = 6;
constexpr DWORD REG_MULTI_SZ = 7;
constexpr DWORD REG_QWORD = 11;

// Access rights.
constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_NOTIFY = 0x0010;
constexpr REGSAM KEY_CREATE_LINK = 0x0020;
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_EXECUTE = 0x20019;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Results of the raw functions (the system's error codes; ERROR_FILE_NOT_FOUND
// is in SysUtils).
constexpr LongInt ERROR_SUCCESS = 0;
constexpr LongInt ERROR_ACCESS_DENIED = 5;
constexpr LongInt ERROR_INVALID_HANDLE = 6;
constexpr LongInt ERROR_INVALID_PARAMETER = 87;
constexpr LongInt ERROR_MORE_DATA = 234;
constexpr LongInt ERROR_NO_MORE_ITEMS = 259;
constexpr LongInt ERROR_KEY_DELETED = 1018;

// --- The store -----------------------------------------------------------

// The directory of the hive files: the one set by SetRegistryDirectory, else
// $VELTRANE_CONFIG_DIR, else $XDG_CONFIG_HOME/veltrane, else ~/.config/veltrane.
// A headless run (VELTRANE_HEADLESS set) without either of the first two uses
// a private temporary directory, so tests never touch the user's settings.
String RegistryDirectory();
// Points the store at Dir (empty: back to the default) and resets it.
void SetRegistryDirectory(const String& Dir);
// Forgets everything held in memory and closes every open key handle; the
// next access reads the files again.
void ResetRegistry();
// The file that holds a hive (HKEY_CURRENT_USER: "user.reg", HKEY_LOCAL_MACHINE:
// "machine.reg", ...); empty for a handle that is not a root.
String RegistryFileName(HKEY Root);
// Text of the last failure to write a hive file; empty after a good write.
String RegistryLastSaveError();
// Writes again every hive whose last write failed (a full disk, a folder that cannot be made), so that
// the file holds what this process changed; answers why one still could not be written, empty when
// every change is on disk. A program calls it as it ends, while it can still tell its user.
String SaveUnsavedRegistry();
// A hive file that could not be read: it was moved aside to Backup (File
// followed by ".corrupt-" and the local date and time; empty when it could not
// be moved) and the hive started empty. Reason is the system's word for a file
// that could not be opened or read ("Permission denied"); empty when it read
// but its contents are damaged.
struct TRegistryDamage {
  String File;
  String Backup;
  String Reason;
};
// The hive files found damaged and not yet told, the current user's hive read
// first; a program tells its user, who would otherwise only see every setting
// gone. Damage found by any program using the same directory counts, until one
// of them takes it: it is noted in the file "damaged" beside the hives.
std::vector<TRegistryDamage> TakeRegistryDamage();

// --- Raw key functions ---------------------------------------------------

LongInt RegOpenKeyEx(HKEY Key, const char* SubKey, DWORD Options, REGSAM Sam, HKEY* Result);
LongInt RegCreateKeyEx(HKEY Key, const char* SubKey, DWORD Reserved, char* Class, DWORD Options,
                       REGSAM Sam, void* Security, HKEY* Result, DWORD* Disposition);
LongInt RegCloseKey(HKEY Key);
// Writes the key's hive now when it holds changes of an unfinished batch.
LongInt RegFlushKey(HKEY Key);
// Data and Size may be null to ask for the type or the size. A buffer too
// small gives ERROR_MORE_DATA with *Size set to the size needed.
LongInt RegQueryValueEx(HKEY Key, const char* ValueName, DWORD* Reserved, DWORD* Type, Byte* Data,
                        DWORD* Size);
LongInt RegSetValueEx(HKEY Key, const char* ValueName, DWORD Reserved, DWORD Type, const Byte* Data,
                      DWORD Size);
LongInt RegDeleteValue(HKEY Key, const char* ValueName);
// Deletes a key without subkeys (a key with subkeys: ERROR_ACCESS_DENIED).
LongInt RegDeleteKey(HKEY Key, const char* SubKey);
// Subkeys enumerate in name order ignoring case, values in creation order.
// Name sizes count characters without the terminating zero on return.
LongInt RegEnumKeyEx(HKEY Key, DWORD Index, char* Name, DWORD* NameSize, DWORD* Reserved,
                     char* Class, DWORD* ClassSize, void* LastWriteTime);
LongInt RegEnumValue(HKEY Key, DWORD Index, char* ValueName, DWORD* ValueNameSize, DWORD* Reserved,
                     DWORD* Type, Byte* Data, DWORD* DataSize);
LongInt RegQueryInfoKey(HKEY Key, char* Class, DWORD* ClassSize, DWORD* Reserved, DWORD* SubKeys,
                        DWORD* MaxSubKeyLen, DWORD* MaxClassLen, DWORD* Values,
                        DWORD* MaxValueNameLen, DWORD* MaxValueLen, DWORD* SecurityDescriptor,
                        void* LastWriteTime);

// A save of many settings in one rewrite of the file: changes this thread makes while a batch is open
// stay in memory (this process reads them) and reach the file, synced, when its outermost batch ends, so
// all of the save is on disk when it returns. Outside a batch every change is written at once.
class TRegistryBatch {
public:
  TRegistryBatch();
  ~TRegistryBatch();
  TRegistryBatch(const TRegistryBatch&) = delete;
  TRegistryBatch& operator=(const TRegistryBatch&) = delete;
};

// --- TRegistry -----------------------------------------------------------

VELTRANE_EXCEPTION(ERegistryException, Exception);

enum TRegDataType { rdUnknown, rdString, rdExpandString, rdInteger, rdBinary };

struct TRegDataInfo {
  TRegDataType RegData = rdUnknown;
  Integer DataSize = 0;
};

struct TRegKeyInfo {
  Integer NumSubKeys = 0;
  Integer MaxSubKeyLen = 0;
  Integer NumValues = 0;
  Integer MaxValueLen = 0;
  Integer MaxDataLen = 0;
};

class TRegistry : public TObject {
  DECLARE_CLASS(TRegistry, TObject)
  TRegistry();
  explicit TRegistry(REGSAM AAccess);
  ~TRegistry() override;

  HKEY RootKey() const { return FRootKey; }
  void SetRootKey(HKEY Value);
  REGSAM Access() const { return FAccess; }
  void SetAccess(REGSAM Value) { FAccess = Value; }
  // Accepted for compatibility: every change is written at once (outside a TRegistryBatch).
  bool LazyWrite() const { return FLazyWrite; }
  void SetLazyWrite(bool Value) { FLazyWrite = Value; }
  HKEY CurrentKey() const { return FCurrentKey; }
  // The open key's path below the root, as it was written.
  const String& CurrentPath() const { return FCurrentPath; }

  // A leading "\" starts at the root, otherwise at the open key.
  bool OpenKey(const String& Key, bool CanCreate);
  bool OpenKeyReadOnly(const String& Key);
  bool CreateKey(const String& Key);
  void CloseKey();
  bool KeyExists(const String& Key);
  bool DeleteKey(const String& Key);  // with all its subkeys

  bool ValueExists(const String& Name);
  bool DeleteValue(const String& Name);
  void RenameValue(const String& OldName, const String& NewName);
  bool HasSubKeys();
  bool GetKeyInfo(TRegKeyInfo& Value);
  bool GetDataInfo(const String& ValueName, TRegDataInfo& Value);
  Integer GetDataSize(const String& ValueName);  // -1 when absent
  TRegDataType GetDataType(const String& ValueName);
  void GetValueNames(TStrings* Strings) { FillStrings(Strings, ValueNames()); }
  void GetKeyNames(TStrings* Strings) { FillStrings(Strings, KeyNames()); }
  std::vector<String> ValueNames();
  std::vector<String> KeyNames();

  String ReadString(const String& Name);
  void WriteString(const String& Name, const String& Value);
  void WriteExpandString(const String& Name, const String& Value);
  Integer ReadInteger(const String& Name);
  void WriteInteger(const String& Name, Integer Value);
  bool ReadBool(const String& Name);
  void WriteBool(const String& Name, bool Value);
  double ReadFloat(const String& Name);
  void WriteFloat(const String& Name, double Value);
  Currency ReadCurrency(const String& Name);
  void WriteCurrency(const String& Name, Currency Value);
  TDateTime ReadDate(const String& Name);
  void WriteDate(const String& Name, TDateTime Value);
  TDateTime ReadDateTime(const String& Name);
  void WriteDateTime(const String& Name, TDateTime Value);
  TDateTime ReadTime(const String& Name);
  void WriteTime(const String& Name, TDateTime Value);
  // Returns the bytes read; 0 when the value is absent. A value that is not
  // binary, or larger than BufSize, raises.
  Integer ReadBinaryData(const String& Name, void* Buffer, Integer BufSize);
  void WriteBinaryData(const String& Name, const void* Buffer, Integer BufSize);

protected:
  void ChangeKey(HKEY Value, const String& Path);
  // Makes Value the current key without closing the previous one.
  void SetCurrentKey(HKEY Value) { FCurrentKey = Value; }
  HKEY GetBaseKey(bool Relative) const;
  HKEY GetKey(const String& Key);  // opens relative to the base, 0 when missing
  void PutData(const String& Name, const void* Buffer, Integer BufSize, DWORD Type);
  // Reads the whole value; raises when it is absent.
  std::string GetData(const String& Name, DWORD& Type);

private:
  HKEY FRootKey = HKEY_CURRENT_USER;
  HKEY FCurrentKey = 0;
  String FCurrentPath;
  REGSAM FAccess = KEY_ALL_ACCESS;
  bool FLazyWrite = true;
};

// The registry seen as an INI file: FileName is a key below the root (the
// current user's hive), sections are its subkeys, idents their values.
// Integers and Booleans are kept as text, as in an INI file; a value stored
// as a registry integer is read as well (also by ReadString).
class TRegIniFile : public TRegistry {
  DECLARE_CLASS(TRegIniFile, TRegistry)
  explicit TRegIniFile(const String& FileName);
  TRegIniFile(const String& FileName, REGSAM AAccess);

  const String& FileName() const { return FFileName; }

  String ReadString(const String& Section, const String& Ident, const String& Default);
  void WriteString(const String& Section, const String& Ident, const String& Value);
  Integer ReadInteger(const String& Section, const String& Ident, Integer Default);
  void WriteInteger(const String& Section, const String& Ident, Integer Value);
  bool ReadBool(const String& Section, const String& Ident, bool Default);
  void WriteBool(const String& Section, const String& Ident, bool Value);
  void ReadSection(const String& Section, TStrings* Strings) {
    FillStrings(Strings, SectionIdents(Section));
  }
  void ReadSections(TStrings* Strings) { GetKeyNames(Strings); }
  void ReadSectionValues(const String& Section, TStrings* Strings);
  void EraseSection(const String& Section);
  using TRegistry::DeleteKey;
  void DeleteKey(const String& Section, const String& Ident);
  std::vector<String> SectionIdents(const String& Section);

  // Runs f with the section's key as the current key (created when Create),
  // then puts the previous key back; false when the section could not be
  // opened. An empty section is the key itself.
  template <class F>
  bool InSection(const String& Section, bool Create, F&& f);

  // The registry's own typed access stays reachable.
  using TRegistry::ReadBool;
  using TRegistry::ReadInteger;
  using TRegistry::ReadString;
  using TRegistry::WriteBool;
  using TRegistry::WriteInteger;
  using TRegistry::WriteString;

private:
  String FFileName;
};

// TCustomIniFile over a TRegIniFile: values keep the registry's own types
// (an integer written here is a registry integer).
class TRegistryIniFile : public TCustomIniFile {
  DECLARE_CLASS(TRegistryIniFile, TCustomIniFile)
  explicit TRegistryIniFile(const String& FileName);
  TRegistryIniFile(const String& FileName, REGSAM AAccess);
  ~TRegistryIniFile() override;

  TRegIniFile* RegIniFile() const { return FRegIniFile; }

  String ReadString(const String& Section, const String& Ident, const String& Default) override;
  void WriteString(const String& Section, const String& Ident, const String& Value) override;
  Integer ReadInteger(const String& Section, const String& Ident, Integer Default) override;
  void WriteInteger(const String& Section, const String& Ident, Integer Value) override;
  bool ReadBool(const String& Section, const String& Ident, bool Default) override;
  void WriteBool(const String& Section, const String& Ident, bool Value) override;
  double ReadFloat(const String& Section, const String& Ident, double Default) override;
  void WriteFloat(const String& Section, const String& Ident, double Value) override;
  TDateTime ReadDateTime(const String& Section, const String& Ident, TDateTime Default) override;
  void WriteDateTime(const String& Section, const String& Ident, TDateTime Value) override;
  TDateTime ReadDate(const String& Section, const String& Ident, TDateTime Default) override;
  void WriteDate(const String& Section, const String& Ident, TDateTime Value) override;
  TDateTime ReadTime(const String& Section, const String& Ident, TDateTime Default) override;
  void WriteTime(const String& Section, const String& Ident, TDateTime Value) override;
  std::vector<String> SectionNames() override;
  std::vector<String> SectionIdents(const String& Section) override;
  void EraseSection(const String& Section) override;
  void DeleteKey(const String& Section, const String& Ident) override;
  void UpdateFile() override {}

private:
  TRegIniFile* FRegIniFile;
};

template <class F>
bool TRegIniFile::InSection(const String& Section, bool Create, F&& f) {
  if (Section.empty()) {
    f();
    return true;
  }
  HKEY old = CurrentKey(), key = 0;
  LongInt rc = Create ? RegCreateKeyEx(old, Section.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                       Access(), nullptr, &key, nullptr)
                      : RegOpenKeyEx(old, Section.c_str(), 0, Access(), &key);
  if (rc != ERROR_SUCCESS) return false;
  SetCurrentKey(key);
  try {
    f();
  } catch (...) {
    SetCurrentKey(old);
    RegCloseKey(key);
    throw;
  }
  SetCurrentKey(old);
  RegCloseKey(key);
  return true;
}
