// The Oracle client library: finding it on the workstation, loading it at run
// time and resolving its entry points by name into one table, grouped by
// client generation. Nothing links the client statically; every caller goes
// through `OCI` and asks the group flags which generation is there.
#pragma once

#include "liteoci/ociapi.h"
#include "platform/Modules.h"
#include "platform/SysUtils.h"

class TStringList;

// One pointer per exported name; nullptr when the name did not resolve.
struct TOCIEntryPoints {
#define VELTRANE_OCI_ENTRY(name) decltype(&::name) name = nullptr;
  OCIAPI_OCI7_NAMES(VELTRANE_OCI_ENTRY)
  VELTRANE_OCI_ENTRY(olog)
  VELTRANE_OCI_ENTRY(opinit)
  OCIAPI_OCI8_NAMES(VELTRANE_OCI_ENTRY)
  VELTRANE_OCI_ENTRY(OCIDirPathPrepare)
#undef VELTRANE_OCI_ENTRY
};

extern TOCIEntryPoints OCI;

// Full path of the chosen client library; a preset value is used unchanged.
extern String OCIDLL;
// OCIDLL came from the search (not forced); FreeOCI forgets it only then.
extern bool DLLFoundInHome;
extern HMODULE OCIHandle;
extern bool OCI7Available;
extern bool OLogAvailable;
extern bool OPInitAvailable;
extern bool OCI8Available;
extern bool UseOCI8;
extern bool OCI81Available;
extern String OracleHomeKeyName;
extern String OracleHomeDirName;
// The home to prefer when the command line names none.
extern String PreferredHomeName;
// ORACLE_HOME_NAME of every registered home (sorted), each carrying the
// number of its key (see HomeNumber).
extern TStringList* OracleHomes;
// Aliases of tnsnames.ora (sorted, duplicates ignored).
extern TStringList* TNSNames;
// The search log, lines joined by CR LF.
extern String InitLog;
extern String SavedCurrentDir;
// Folder of the bundled client (libliteoci.so), the last place searched;
// empty means the program's own folder.
extern String BundledOCIDir;

constexpr const char* BundledOCIName = "libliteoci.so";
constexpr const char* OCILibraryName = "libclntsh.so";

// The text after "<Name>=" in the first program parameter holding it
// (case-insensitive), so "OCIDLL=/x.so" and "--ocidll=/x.so" both give "/x.so".
String GetCommandLineValue(const String& Name);
// A string value under HKEY_LOCAL_MACHINE; "" when the key or value is missing.
String ReadLocalMachineString(const String& Key, const String& ValueName);
// Appends Part to Path, with one path delimiter between them.
void AppendPathPart(String& Path, const String& Part);
Integer HomeNumber(Integer Index);

void ReadOracleHomes();
String OracleHomeKey();
String OracleHomeDir();

// 0 a library is named in OCIDLL; 1 none found; 3 no Oracle home.
Integer FindOCIDll();
// 0 loaded; 1 not found or not loadable; 2 loaded but neither call set is
// complete; 3 no Oracle home.
Integer LoadOCIFunctions();
// The program's text is Windows-1252, so it asks the client for that character set whatever
// NLS_LANG says, keeping the language and territory it names (AMERICAN_AMERICA when it names
// none): a server then converts its text to ours, as the client reads NLS_LANG when it loads
// and when it makes an environment.
constexpr const char* ProgramCharset = "WE8MSWIN1252";
String ProgramNlsLang(const String& NlsLang);
void AskForProgramCharset();
// Loads once; raises a general exception carrying the search log on failure.
void InitOCI();
void FreeOCI();
bool OCILoaded();
void RestoreCurrentDir();

void LoadTNSNames();
// Adds the aliases of FileName (and of the files it includes) to TNSNames.
void ParseTNSNamesFile(const String& FileName);
