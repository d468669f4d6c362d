/*
 * Edits a file-name property as text or through an open-file dialog, which starts from the current
 * value and writes back only when confirmed.
 */
#include "toolkit/dcFileNameEdit.h"

#include "platform/Dialogs.h"
#include "platform/SysUtils.h"

const char* const SDefaultFileFilter = "All files (*.*)|*.*";

IMPLEMENT_CLASS(TFileNameEdit, p) {}

TPropertyAttributes TFileNameEdit::GetAttributes() {
  TPropertyAttributes a = TStringProperty::GetAttributes();
  a.Include(paDialog);
  return a;
}

String TFileNameEdit::GetFilter() { return SDefaultFileFilter; }

void TFileNameEdit::Edit() {
  TOpenDialog dialog(nullptr);
  dialog.SetFilter(GetFilter());
  String title = GetDialogTitle();
  if (!title.empty()) dialog.SetTitle(title);
  String current = GetStrValue();
  dialog.SetFileName(current);
  // An empty value has no folder, so the dialog then picks its own.
  if (!current.empty()) dialog.SetInitialDir(ExtractFilePath(current));
  if (dialog.Execute()) SetStrValue(dialog.FileName());
}
