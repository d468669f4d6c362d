// The status window shown while a memo's pages are printed.
#pragma once

#include "platform/ComCtrls.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"

// Declares the status window for printing; its control pointers stay null until the form is
// loaded, so FormCreate, which uses them, must run after loading.
class TMemoPrintProgress : public TForm {
  DECLARE_CLASS(TMemoPrintProgress, TForm)
  explicit TMemoPrintProgress(TComponent* AOwner);

  TButton* btnCancel = nullptr;
  TPanel* pnlInfo = nullptr;
  TLabel* lblPrinter = nullptr;
  TLabel* lblFileName = nullptr;
  TLabel* lblProgress = nullptr;
  TProgressBar* ProgressBar = nullptr;

  void FormCreate(TObject* Sender);
};
