// The dialog that asks whether to ignore an error met while reading a form,
// installed as the handler of form-reading errors.
#pragma once

#include "platform/Forms.h"
#include "platform/StdCtrls.h"

class TReaderErrorDlg : public TForm {
  DECLARE_CLASS(TReaderErrorDlg, TForm)
  explicit TReaderErrorDlg(TComponent* AOwner);

  void SetErrorMessage(const String& Message);
  TLabel* MessageLabel = nullptr;
  TButton* IgnoreButton = nullptr;
  TButton* CancelButton = nullptr;
  TButton* IgnoreAllButton = nullptr;
};

// Shows the dialog for Message: True to go on (Ignore or Ignore All), with
// IgnoreAll set by the third button.
bool ShowReaderErrorDlg(const String& Message, bool& IgnoreAll);
// Installs ShowReaderErrorDlg as the handler of form-reading errors (done at
// start-up; the program calls it so that the unit is linked in).
void InstallReaderErrorHandler();
