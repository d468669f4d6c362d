/*
 * Provides Windows-style shell calls on a POSIX system: opening files and addresses, showing help,
 * finding special folders and browsing for a folder. An open request is turned into an argument
 * list, then handed to an installed launcher or to a spawned process, with xdg-open covering
 * whatever is not run directly. The replaceable handlers share one mutex-guarded state; they are
 * copied out under the lock and called after it is released, so a handler may call back into these
 * functions without deadlock. Text is Windows-1252 inside and UTF-8 towards the system.
 */
#include "platform/ShellApi.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

struct ShellState {
  std::mutex Lock;
  TShellLauncher Launcher;
  std::vector<std::string> LastCommand;
  TBrowseForFolderHandler BrowseHandler;
  TBrowseSelectionSetter SelectionSetter;
  THelpViewer HelpViewer;
};

ShellState& State() {
  static ShellState s;
  return s;
}

// True for a non-empty value other than "0"; Spawn then records the command and reports success
// without starting anything.
bool Headless() {
  const char* h = std::getenv("VELTRANE_HEADLESS");
  return h && *h && String(h) != "0";
}

// True means that the process was started, not that it ended well. posix_spawnp looks up a bare
// name such as "xdg-open" in PATH, and dir becomes the working directory of the child alone.
bool Spawn(const std::vector<std::string>& argv, const std::string& dir) {
  if (argv.empty()) return false;
  if (Headless()) {
    std::lock_guard<std::mutex> g(State().Lock);
    State().LastCommand = argv;
    return true;
  }
  // The pointers borrow the strings in argv, which outlive the spawn call; the list must end with
  // a null pointer.
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!dir.empty()) posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // Its own session: the opened program outlives this one and its signals.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  pid_t pid;
  int rc = posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) return false;
  // Waiting on a detached thread reaps the child when it exits, so no zombie is left and the
  // caller is not blocked.
  std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
  return true;
}

bool StartsWithNoCase(const String& s, const char* prefix) {
  String p = prefix;
  return s.size() >= p.size() && SameText(s.substr(0, p.size()), p);
}

bool IsAddress(const String& s) {
  return s.find("://") != String::npos || StartsWithNoCase(s, "mailto:") ||
         StartsWithNoCase(s, "www.") || StartsWithNoCase(s, "ftp.");
}

// A command line split as the system splits one: blanks separate, "..."
// groups (the quotes are dropped).
std::vector<std::string> SplitParameters(const String& text) {
  std::vector<std::string> out;
  std::string cur;
  bool inQuotes = false, any = false;
  for (char c : text) {
    if (c == '"') {
      inQuotes = !inQuotes;
      any = true;
    } else if ((c == ' ' || c == '\t') && !inQuotes) {
      if (any) out.push_back(cur);
      cur.clear();
      any = false;
    } else {
      cur += c;
      any = true;
    }
  }
  if (any) out.push_back(cur);
  return out;
}

// Follows the Windows convention that a value above 32 means success, so the error codes and the
// 42 used for success can share one return type.
HINSTANCE Result(NativeInt code) { return reinterpret_cast<HINSTANCE>(code); }

// A file name as ShellExecute looks for it: backslashes as slashes, a
// relative name in Directory.
String LocalPath(String file, const String& dir) {
  for (char& c : file)
    if (c == '\\') c = '/';
  if (file[0] != '/' && !dir.empty()) file = IncludeTrailingPathDelimiter(dir) + file;
  return ExpandFileName(file);
}

}  // namespace

// The window handle and the show mode are ignored.
HINSTANCE ShellExecute(HWND, const char* Operation, const char* File, const char* Parameters,
                       const char* Directory, int) {
  String file = File ? File : "";
  String op = LowerCase(Operation ? Operation : "");
  String dir = Directory ? Directory : "";
  if (!op.empty() && op != "open" && op != "explore" && op != "edit") return Result(SE_ERR_NOASSOC);
  if (file.empty()) return Result(SE_ERR_FNF);

  std::vector<std::string> argv;
  if (IsAddress(file)) {
    if (op == "explore") return Result(SE_ERR_NOASSOC);
    argv = {"xdg-open", StartsWithNoCase(file, "www.")   ? "http://" + file
                        : StartsWithNoCase(file, "ftp.") ? "ftp://" + file
                                                         : file};
  } else {
    file = LocalPath(file, dir);
    struct stat st;
    if (stat(AnsiToUtf8(file).c_str(), &st) != 0)
      return Result(DirectoryExists(ExtractFileDir(file)) ? SE_ERR_FNF : SE_ERR_PNF);
    bool isDir = S_ISDIR(st.st_mode);
    if (op == "explore" && !isDir) return Result(SE_ERR_NOASSOC);
    // Only an executable file that is not opened for editing runs directly, and only then are
    // Parameters used. Folders, documents and "edit" requests go to xdg-open. ShellStartsProgram
    // repeats this test, so the two must change together.
    if (!isDir && op != "edit" && access(AnsiToUtf8(file).c_str(), X_OK) == 0) {
      argv.push_back(file);
      for (const std::string& p : SplitParameters(Parameters ? Parameters : "")) argv.push_back(p);
    } else {
      argv = {"xdg-open", file};
    }
  }
  // Names and addresses are Windows-1252 here; the command line is the system's UTF-8.
  for (std::string& a : argv) a = AnsiToUtf8(a);
  std::string nativeDir = AnsiToUtf8(dir);
  TShellLauncher launcher;
  {
    std::lock_guard<std::mutex> g(State().Lock);
    launcher = State().Launcher;
  }
  // An installed launcher replaces Spawn entirely, so the headless check and the recorded command
  // do not apply to it.
  bool started = launcher ? launcher(argv, nativeDir) : Spawn(argv, nativeDir);
  return Result(started ? 42 : SE_ERR_NOASSOC);
}

// Predicts, without starting anything, whether ShellExecute would run the file itself instead of
// passing it to xdg-open.
bool ShellStartsProgram(const char* Operation, const char* File, const char* Directory) {
  String file = File ? File : "";
  String op = LowerCase(Operation ? Operation : "");
  if (file.empty() || IsAddress(file) || (!op.empty() && op != "open")) return false;
  file = LocalPath(file, Directory ? Directory : "");
  struct stat st;
  return stat(AnsiToUtf8(file).c_str(), &st) == 0 && !S_ISDIR(st.st_mode) && access(AnsiToUtf8(file).c_str(), X_OK) == 0;
}

BOOL WinHelp(HWND Wnd, const char* File, UINT Command, ULONG_PTR Data) {
  String file = File ? File : "";
  THelpViewer viewer;
  {
    std::lock_guard<std::mutex> g(State().Lock);
    viewer = State().HelpViewer;
  }
  if (viewer) return viewer(Wnd, file, Command, Data);
  // Without a viewer there is nothing to close, so quitting counts as done.
  if (Command == HELP_QUIT) return TRUE;
  // "file>window" names a window of the viewer; the shell opens the file alone.
  if (size_t gt = file.find('>'); gt != String::npos && !IsAddress(file)) file.resize(gt);
  if (file.empty()) return FALSE;
  return NativeInt(ShellExecute(Wnd, "open", file.c_str(), nullptr, nullptr, 1)) > 32;
}

// Returns the former viewer so that the caller can restore it; an empty one brings back the
// fallback through ShellExecute.
THelpViewer SetHelpViewer(THelpViewer Viewer) {
  std::lock_guard<std::mutex> g(State().Lock);
  THelpViewer old = std::move(State().HelpViewer);
  State().HelpViewer = std::move(Viewer);
  return old;
}

TShellLauncher SetShellLauncher(TShellLauncher Launcher) {
  std::lock_guard<std::mutex> g(State().Lock);
  TShellLauncher old = std::move(State().Launcher);
  State().Launcher = std::move(Launcher);
  return old;
}

// Filled only by Spawn in headless mode; the arguments are already in UTF-8.
std::vector<std::string> LastShellCommand() {
  std::lock_guard<std::mutex> g(State().Lock);
  return State().LastCommand;
}

// --- Special folders -----------------------------------------------------------

namespace {

String Home() {
  String h = GetEnvVar("HOME");
  return h.empty() ? String("/") : h;
}

// A folder named in the user's XDG user-dirs file, or Fallback below home.
String UserDir(const char* key, const char* fallback) {
  String config = GetEnvVar("XDG_CONFIG_HOME");
  if (config.empty()) config = Home() + "/.config";
  std::ifstream in(config + "/user-dirs.dirs");
  std::string line;
  String prefix = String(key) + "=";
  while (std::getline(in, line)) {
    if (line.compare(0, prefix.size(), prefix) != 0) continue;
    String v = line.substr(prefix.size());
    // The quotes must go first, or the $HOME test at the start of the value would not match.
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    if (v.compare(0, 5, "$HOME") == 0) v = Home() + v.substr(5);
    if (!v.empty()) return v;
  }
  return Home() + "/" + fallback;
}

String DataHome() {
  String d = GetEnvVar("XDG_DATA_HOME");
  return d.empty() ? Home() + "/.local/share" : d;
}

// The folders as the file system names them (UTF-8).
String NativeSpecialFolder(int Csidl) {
  switch (Csidl) {
    case CSIDL_DESKTOP:
    case CSIDL_DRIVES: return "/";
    case CSIDL_DESKTOPDIRECTORY: return UserDir("XDG_DESKTOP_DIR", "Desktop");
    case CSIDL_PERSONAL: return UserDir("XDG_DOCUMENTS_DIR", "Documents");
    case CSIDL_TEMPLATES: return UserDir("XDG_TEMPLATES_DIR", "Templates");
    case CSIDL_FONTS: return DataHome() + "/fonts";
    case CSIDL_BITBUCKET: return DataHome() + "/Trash/files";
    case CSIDL_PROGRAMS:
    case CSIDL_STARTMENU: return DataHome() + "/applications";
    case CSIDL_STARTUP: {
      String config = GetEnvVar("XDG_CONFIG_HOME");
      return (config.empty() ? Home() + "/.config" : config) + "/autostart";
    }
  }
  return String();
}

}  // namespace

String GetSpecialFolderPath(int Csidl) { return Utf8ToAnsi(NativeSpecialFolder(Csidl)); }

// --- Folder browser ---------------------------------------------------------------

bool BrowseForFolder(const TBrowseFolderRequest& Request, String& DisplayName, String& Path) {
  TBrowseForFolderHandler handler;
  {
    std::lock_guard<std::mutex> g(State().Lock);
    handler = State().BrowseHandler;
  }
  // Cleared before the handler check, so both results are empty when no handler is installed.
  DisplayName.clear();
  Path.clear();
  if (!handler) return false;
  // Request is const, so the root is filled in on a copy; an explicit Root takes precedence over
  // RootFolder.
  TBrowseFolderRequest request = Request;
  if (request.Root.empty()) request.Root = GetSpecialFolderPath(request.RootFolder);
  return handler(request, DisplayName, Path);
}

TBrowseForFolderHandler SetBrowseForFolderHandler(TBrowseForFolderHandler Handler) {
  std::lock_guard<std::mutex> g(State().Lock);
  TBrowseForFolderHandler old = std::move(State().BrowseHandler);
  State().BrowseHandler = std::move(Handler);
  return old;
}

void SetBrowseSelectionSetter(TBrowseSelectionSetter Setter) {
  std::lock_guard<std::mutex> g(State().Lock);
  State().SelectionSetter = std::move(Setter);
}

// Returns false when no setter is installed; true says only that the setter was called.
bool BrowseForFolderSetSelection(const String& Path) {
  TBrowseSelectionSetter setter;
  {
    std::lock_guard<std::mutex> g(State().Lock);
    setter = State().SelectionSetter;
  }
  if (!setter) return false;
  setter(Path);
  return true;
}
