// The editor of file-name properties: the value as text, or picked with an
// open-file dialog.
#pragma once

#include "platform/DesignEditors.h"

class TFileNameEdit : public TStringProperty {
  DECLARE_CLASS(TFileNameEdit, TStringProperty)
  TFileNameEdit() = default;
  TPropertyAttributes GetAttributes() override;
  // An open-file dialog from the current value; the chosen file when confirmed.
  void Edit() override;

protected:
  // The dialog's filter.
  virtual String GetFilter();
  // The dialog's title; empty: the dialog's own.
  virtual String GetDialogTitle() { return String(); }
};

// The filter of a file dialog that offers every file.
extern const char* const SDefaultFileFilter;
