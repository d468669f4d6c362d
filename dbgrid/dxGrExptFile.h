// Where a grid's export is saved: the save dialog's folder and name, and the
// folder remembered for the next export. Kept apart from the exporters so that
// windows whose other headers clash with the grid's can ask too.
#pragma once

#include "platform/Dialogs.h"

// Asks Dialog for the file of an export: it offers Title (made fit to name a
// file; "Export" when that leaves nothing) with Ext in the folder last exported
// to, the documents folder at first (made when missing). The chosen file's
// folder is remembered under ExportFolderKey. False when the user cancels.
bool AskExportFileName(TSaveDialog* Dialog, const String& Title, const String& Ext);
// The registry key below HKEY_CURRENT_USER whose value "ExportDir" keeps the
// folder across starts; the program sets it, and while it is empty nothing is kept.
extern String ExportFolderKey;
