// Path helpers, well-known folders and the folder dialog around the shell's
// folder browser (also used to pick a computer on the network).
#pragma once

#include "platform/Classes.h"
#include "platform/WinTypes.h"

// R := S with the path delimiter at its end; an empty S stays empty.
void IncludeTrailingBackslash(const String& S, String& R);
// R := S without one trailing path delimiter.
void ExcludeTrailingBackslash(const String& S, String& R);
// The folders that stand in for the system's, with a trailing delimiter.
String GetSystemDir();
String GetWindowsDir();
String GetProgramFilesDir();
// The development tools' folders are never installed here: empty.
String GetIDERootDir(Integer Index);
String GetIDEHelpDir(Integer Index);

VELTRANE_ENUM(TDCPathDialogRoot, pdrNone, pdrBitBucket, pdrControls, pdrDesktop, pdrDesktopDirectory, pdrDrives,
              pdrFonts, pdrNetHood, pdrNetwork, pdrPersonal, pdrPrinters, pdrPrograms, pdrRecent, pdrSendto,
              pdrStartmenu, pdrStartup, pdrTemplates);
VELTRANE_ENUM(TDCPathDialogFlag, pdfBrowseForComputer, pdfBrowseForPrinter, pdfDontGoBelowDomain,
              pdfReturnfsAncestors, pdfReturnOnlyFSDirs);
using TDCPathDialogFlags = TSet<TDCPathDialogFlag>;

// The shell's special-folder number of a root, and the browse flags of a set.
int PathDialogRootFolder(TDCPathDialogRoot Root);
UINT PathDialogBrowseFlags(TDCPathDialogFlags Flags);

class TDCPathDialog : public TComponent {
  DECLARE_CLASS(TDCPathDialog, TComponent)
  explicit TDCPathDialog(TComponent* AOwner);

  const String& Title() const { return FTitle; }
  void SetTitle(const String& Value) { FTitle = Value; }
  // The chosen folder, without a trailing delimiter; an empty value stores the
  // current directory. While the dialog is open its selection follows.
  const String& SelectedItem() const { return FSelectedItem; }
  void SetSelectedItem(const String& Value);
  TDCPathDialogRoot Root() const { return FRoot; }
  void SetRoot(TDCPathDialogRoot Value) { FRoot = Value; }
  TDCPathDialogFlags Flags() const { return FFlags; }
  void SetFlags(TDCPathDialogFlags Value) { FFlags = Value; }
  HWND OwnerWnd = nullptr;
  bool IsOpen() const { return FOpen; }

  // True when the user confirmed a choice.
  bool Execute();

private:
  String FTitle;
  String FSelectedItem;
  TDCPathDialogRoot FRoot = pdrNone;
  TDCPathDialogFlags FFlags{pdfReturnOnlyFSDirs};
  bool FOpen = false;
};

// Picks a computer of the network; True and its name when confirmed.
bool SelectNetworkComputer(const String& Title, String& Name, HWND OwnerWnd = nullptr);
