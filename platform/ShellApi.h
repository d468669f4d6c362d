// The shell: opening documents and addresses through the desktop, special
// folders, and the folder-browse dialog.
#pragma once

#include "platform/SysUtils.h"
#include "platform/WinTypes.h"

#include <functional>
#include <string>
#include <vector>


// Failures of ShellExecute (results of 32 and below).
constexpr NativeInt SE_ERR_FNF = 2;
constexpr NativeInt SE_ERR_PNF = 3;
constexpr NativeInt SE_ERR_ACCESSDENIED = 5;
constexpr NativeInt SE_ERR_OOM = 8;
constexpr NativeInt SE_ERR_NOASSOC = 31;

// Opens File: Operation "open" (or empty), "explore" (a folder) or "edit".
// An address ("scheme://...", "mailto:...", "www....") or a document goes to
// the desktop's opener (xdg-open); an executable file is started with
// Parameters (split at blanks, "..." grouping). A relative File is looked
// for in Directory. The result as an integer is above 32 on success, else
// one of the SE_ERR_ codes. ShowCmd is accepted and not used.
HINSTANCE ShellExecute(HWND Wnd, const char* Operation, const char* File, const char* Parameters,
                       const char* Directory, int ShowCmd);

// True when ShellExecute with these arguments would start File as a program
// (an executable file) rather than hand it to the desktop's opener.
bool ShellStartsProgram(const char* Operation, const char* File, const char* Directory);

// Starts a command (argv[0] looked up in PATH) in Directory without waiting
// for it; true when it started. Replaceable for tests; a headless run
// (VELTRANE_HEADLESS set) starts nothing and only records the command.
using TShellLauncher =
    std::function<bool(const std::vector<std::string>& Argv, const std::string& Directory)>;
// Installs Launcher (nullptr: the default) and returns the previous one.
TShellLauncher SetShellLauncher(TShellLauncher Launcher);
// The last command a headless run recorded instead of starting it.
std::vector<std::string> LastShellCommand();

// Help requests (WinHelp commands).
constexpr UINT HELP_CONTEXT = 0x0001;
constexpr UINT HELP_QUIT = 0x0002;
constexpr UINT HELP_CONTENTS = 0x0003;
constexpr UINT HELP_INDEX = 0x0003;
constexpr UINT HELP_HELPONHELP = 0x0004;
constexpr UINT HELP_CONTEXTPOPUP = 0x0008;
constexpr UINT HELP_FINDER = 0x000B;
constexpr UINT HELP_KEY = 0x0101;
constexpr UINT HELP_COMMAND = 0x0102;
constexpr UINT HELP_PARTIALKEY = 0x0105;

// Shows help from File (a file name, "name>window" allowed, or an address).
// A help viewer installed with SetHelpViewer answers; without one the file or
// address is opened with the shell (HELP_QUIT has nothing to close). False
// when File is empty or cannot be opened.
BOOL WinHelp(HWND Wnd, const char* File, UINT Command, ULONG_PTR Data);
using THelpViewer = std::function<bool(HWND Wnd, const String& File, UINT Command, ULONG_PTR Data)>;
// Installs Viewer (nullptr: none) and returns the previous one.
THelpViewer SetHelpViewer(THelpViewer Viewer);

// Special folders, by the shell's folder numbers.
constexpr int CSIDL_DESKTOP = 0;
constexpr int CSIDL_PROGRAMS = 2;
constexpr int CSIDL_CONTROLS = 3;
constexpr int CSIDL_PRINTERS = 4;
constexpr int CSIDL_PERSONAL = 5;
constexpr int CSIDL_STARTUP = 7;
constexpr int CSIDL_RECENT = 8;
constexpr int CSIDL_SENDTO = 9;
constexpr int CSIDL_BITBUCKET = 10;
constexpr int CSIDL_STARTMENU = 11;
constexpr int CSIDL_DESKTOPDIRECTORY = 16;
constexpr int CSIDL_DRIVES = 17;
constexpr int CSIDL_NETWORK = 18;
constexpr int CSIDL_NETHOOD = 19;
constexpr int CSIDL_FONTS = 20;
constexpr int CSIDL_TEMPLATES = 21;

// The folder of a special folder number; "/" for the desktop (the top of the
// shell's tree) and for the computer; "" for the shell's virtual folders
// (control panel, printers, network ...) that are no folder here.
String GetSpecialFolderPath(int Csidl);

// Browse flags.
constexpr UINT BIF_RETURNONLYFSDIRS = 0x0001;
constexpr UINT BIF_DONTGOBELOWDOMAIN = 0x0002;
constexpr UINT BIF_RETURNFSANCESTORS = 0x0008;
constexpr UINT BIF_BROWSEFORCOMPUTER = 0x1000;
constexpr UINT BIF_BROWSEFORPRINTER = 0x2000;

struct TBrowseFolderRequest {
  HWND Owner = nullptr;
  String Title;
  int RootFolder = CSIDL_DESKTOP;  // CSIDL_ number of the tree's root
  String Root;                     // its folder (GetSpecialFolderPath), "" when virtual
  UINT Flags = BIF_RETURNONLYFSDIRS;
  String Selection;  // folder selected when the dialog opens
};

// Shows the folder browser; true when the user confirms. DisplayName gets
// the chosen item's name, Path its folder ("" when it has none, e.g. a
// computer). Without a handler (the dialog is connected by the forms layer)
// the browse is cancelled.
bool BrowseForFolder(const TBrowseFolderRequest& Request, String& DisplayName, String& Path);

using TBrowseForFolderHandler =
    std::function<bool(const TBrowseFolderRequest& Request, String& DisplayName, String& Path)>;
// Installs Handler (nullptr: none) and returns the previous one.
TBrowseForFolderHandler SetBrowseForFolderHandler(TBrowseForFolderHandler Handler);

// While its dialog is open a handler publishes how to move the selection
// (and clears it with nullptr when the dialog closes).
using TBrowseSelectionSetter = std::function<void(const String& Path)>;
void SetBrowseSelectionSetter(TBrowseSelectionSetter Setter);
// Moves the selection of the open folder browser; false when none is open.
bool BrowseForFolderSetSelection(const String& Path);
