// Modules, the command line and the environment: shared libraries loaded at
// run time through the system's dynamic loader, the program's parameters and
// environment variables. File names and texts pass as the system gives them.
#pragma once

#include "platform/SysUtils.h"
#include "platform/WinTypes.h"

// An entry point as GetProcAddress returns it; cast it to its real type.
using FARPROC = void*;

// Loads a shared library; nullptr on failure (LoadLibraryError says why).
// "\" in the name counts as "/". A name without a directory is looked for
// beside the program first, then where the loader looks; a name without an
// extension is also tried with ".so". Each load counts: FreeLibrary undoes one.
HMODULE LoadLibrary(const String& FileName);
BOOL FreeLibrary(HMODULE Module);
FARPROC GetProcAddress(HMODULE Module, const char* ProcName);
// The text of the last failure of LoadLibrary or GetProcAddress in this thread.
String LoadLibraryError();
// nullptr: the program itself; otherwise an already loaded library, or nullptr.
HMODULE GetModuleHandle(const char* ModuleName);
// The full path of the program (Module nullptr) or of a loaded library.
String GetModuleFileName(HMODULE Module);
// The system's form: copies at most Size - 1 characters and a zero; returns
// the characters copied.
DWORD GetModuleFileName(HMODULE Module, char* FileName, DWORD Size);

// The program's parameters. Without InitParams they are read from the
// system's record of the command line.
void InitParams(int argc, char** argv);
Integer ParamCount();
// 0: the program's full path; beyond ParamCount: "".
String ParamStr(Integer Index);

// "" when the variable is not set.
String GetEnvironmentVariable(const String& Name);
// The system's form: the length copied, or the size needed (with the zero)
// when Size is too small, or 0 when the variable is not set.
DWORD GetEnvironmentVariable(const char* Name, char* Buffer, DWORD Size);
// Value nullptr removes the variable.
BOOL SetEnvironmentVariable(const char* Name, const char* Value);
