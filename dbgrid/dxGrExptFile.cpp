/*
 * Picks a start folder for the save dialog, shows the dialog, and stores the folder of an accepted
 * choice so that the next call starts there.
 */
#include "dbgrid/dxGrExptFile.h"

#include "platform/Registry.h"
#include "platform/ShellApi.h"
#include "platform/SysUtils.h"

String ExportFolderKey;

bool AskExportFileName(TSaveDialog* Dialog, const String& Title, const String& Ext) {
  String folder;
  if (!ExportFolderKey.empty()) {
    TRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    if (reg.OpenKeyReadOnly(ExportFolderKey) && reg.ValueExists("ExportDir")) folder = reg.ReadString("ExportDir");
  }
  // A remembered folder that has since been removed counts as none, so the dialog does not open on
  // a missing path.
  if (folder.empty() || !DirectoryExists(folder)) {
    folder = GetSpecialFolderPath(CSIDL_PERSONAL);
    ForceDirectories(folder);
  }
  String base = FileNameOfText(Title);
  if (base.empty()) base = "Export";
  Dialog->SetInitialDir(folder);
  Dialog->SetFileName(IncludeTrailingPathDelimiter(folder) + base + Ext);
  if (!Dialog->Execute()) return false;
  // Reached only on acceptance: a cancelled dialog leaves the old folder remembered.
  if (!ExportFolderKey.empty()) {
    TRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    if (reg.OpenKey(ExportFolderKey, true)) reg.WriteString("ExportDir", ExtractFileDir(Dialog->FileName()));
  }
  return true;
}
