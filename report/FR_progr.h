// The progress window: long work of a report (building, printing,
// exporting) runs inside its modal loop, started by a message the window
// posts to itself, and its Cancel button stops the work.
#pragma once

#include "platform/Forms.h"
#include "platform/StdCtrls.h"

class TfrReport;

// The message that starts the work once the modal loop runs.
constexpr UINT WM_frStartWork = WM_USER + 1;

class TfrProgressForm : public TForm {
  DECLARE_CLASS(TfrProgressForm, TForm)
  explicit TfrProgressForm(TComponent* owner);

  TLabel* Label1 = nullptr;
  TLabel* Label2 = nullptr;
  TButton* Button1 = nullptr;

  // Shows the window for a report and runs OnBeforeModal inside its modal
  // loop; the modal result the work (or Cancel) left.
  TModalResult Show_Modal(TfrReport* Doc);
  void Button1Click(TObject* Sender);
  void Dispatch(TMessage& message) override;

  TfrReport* Doc() const { return FDoc; }
  TNotifyEvent OnBeforeModal;
  // The text put before the counter.
  String FirstCaption;

private:
  TfrReport* FDoc = nullptr;
};

// The run's progress window, made on first use and owned by the application.
TfrProgressForm* frProgressForm();

void RegisterProgrClasses();
