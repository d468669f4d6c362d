/*
 * Offers path and folder helpers and wraps the shell's folder browser in a component. Execute
 * translates the component's root and flags into shell numbers, runs the browser and stores the
 * answer through SetSelectedItem, the same setter callers use. The open flag ties the two
 * together: while it is set, a new selection is also sent to the browser on screen.
 * SelectNetworkComputer is a ready-made use of the same component.
 */
#include "toolkit/dcapi.h"

#include "platform/ShellApi.h"
#include "platform/SysUtils.h"

void IncludeTrailingBackslash(const String& S, String& R) {
  R = S;
  if (!R.empty() && R.back() != PathDelim) R += PathDelim;
}

void ExcludeTrailingBackslash(const String& S, String& R) {
  R = S;
  if (!R.empty() && R.back() == PathDelim) R.pop_back();
}

// This system has no Windows or system folder: the shared system files stand in.
String GetSystemDir() { return "/usr/lib/"; }
String GetWindowsDir() { return "/usr/"; }
String GetProgramFilesDir() { return "/opt/"; }
String GetIDERootDir(Integer Index) { return String(); }
String GetIDEHelpDir(Integer Index) { return String(); }

// The enum value is the index, so the table must keep the enum's order. pdrNone and pdrDesktop
// both give CSIDL_DESKTOP.
int PathDialogRootFolder(TDCPathDialogRoot Root) {
  static const int folders[] = {CSIDL_DESKTOP,  CSIDL_BITBUCKET, CSIDL_CONTROLS, CSIDL_DESKTOP,
                                CSIDL_DESKTOPDIRECTORY, CSIDL_DRIVES, CSIDL_FONTS, CSIDL_NETHOOD,
                                CSIDL_NETWORK,  CSIDL_PERSONAL,  CSIDL_PRINTERS, CSIDL_PROGRAMS,
                                CSIDL_RECENT,   CSIDL_SENDTO,    CSIDL_STARTMENU, CSIDL_STARTUP,
                                CSIDL_TEMPLATES};
  return folders[Root];
}

// Each flag's ordinal picks its bit, so this table follows the enum's order too.
UINT PathDialogBrowseFlags(TDCPathDialogFlags Flags) {
  static const UINT bits[] = {BIF_BROWSEFORCOMPUTER, BIF_BROWSEFORPRINTER, BIF_DONTGOBELOWDOMAIN,
                              BIF_RETURNFSANCESTORS, BIF_RETURNONLYFSDIRS};
  UINT sum = 0;
  for (int f = pdfBrowseForComputer; f <= pdfReturnOnlyFSDirs; f++)
    if (Flags.Contains(static_cast<TDCPathDialogFlag>(f))) sum += bits[f];
  return sum;
}

IMPLEMENT_CLASS(TDCPathDialog, p) {
  p.Prop("Title", &TDCPathDialog::Title, &TDCPathDialog::SetTitle);
  p.Prop("SelectedItem", &TDCPathDialog::SelectedItem, &TDCPathDialog::SetSelectedItem);
  p.Prop("Root", &TDCPathDialog::Root, &TDCPathDialog::SetRoot).Default(pdrNone);
  p.Prop("Flags", &TDCPathDialog::Flags, &TDCPathDialog::SetFlags)
      .Default(static_cast<Int64>(TDCPathDialogFlags{pdfReturnOnlyFSDirs}.ToInt()));
}

TDCPathDialog::TDCPathDialog(TComponent* AOwner) : TComponent(AOwner) {}

void TDCPathDialog::SetSelectedItem(const String& Value) {
  if (Value.empty()) FSelectedItem = GetCurrentDir();
  else ExcludeTrailingBackslash(Value, FSelectedItem);
  // A lone delimiter such as "/" is stripped to nothing, so the original text is put back.
  if (FSelectedItem.empty()) FSelectedItem = Value;  // the root folder itself
  if (FOpen) BrowseForFolderSetSelection(FSelectedItem);
}

bool TDCPathDialog::Execute() {
  TBrowseFolderRequest request;
  request.Owner = OwnerWnd;
  request.Title = FTitle;
  request.Flags = PathDialogBrowseFlags(FFlags);
  request.RootFolder = PathDialogRootFolder(FRoot);
  request.Root = GetSpecialFolderPath(request.RootFolder);
  // Roots that are no folder here (network, printers ...) open at home.
  if (request.Root.empty()) request.Root = IncludeTrailingPathDelimiter(GetEnvVar("HOME"));
  request.Selection = FSelectedItem;
  String displayName, path;
  // Set only around the browser call and cleared on an exception as well, so the result stored
  // below is not sent to a browser that has closed.
  FOpen = true;
  bool ok;
  try {
    ok = BrowseForFolder(request, displayName, path);
  } catch (...) {
    FOpen = false;
    throw;
  }
  FOpen = false;
  if (!ok) return false;
  // Without a path the display name is stored. If both are empty, SetSelectedItem falls back to
  // the current directory.
  SetSelectedItem(path.empty() ? displayName : path);
  return true;
}

bool SelectNetworkComputer(const String& Title, String& Name, HWND OwnerWnd) {
  TDCPathDialog dialog(nullptr);
  dialog.SetTitle(Title);
  dialog.SetRoot(pdrNetwork);
  dialog.SetFlags(TDCPathDialogFlags{pdfBrowseForComputer});
  dialog.OwnerWnd = OwnerWnd;
  // On cancel Name keeps the caller's text.
  if (!dialog.Execute()) return false;
  Name = dialog.SelectedItem();
  return true;
}
