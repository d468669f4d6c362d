/*
 * Prepares the status window for printing: the constructor loads the form's components, and
 * FormCreate then sets their captions from the DCMessage texts.
 */
#include "codeedit/dcmemopr.h"

#include "codeedit/dcMemoPg.h"
#include "platform/Streaming.h"
#include "toolkit/dcconsts.h"

IMPLEMENT_CLASS(TMemoPrintProgress, p) {
  using F = TMemoPrintProgress;
  // Registered names must match the component names in the form for loading to fill the fields.
  p.Field("btnCancel", &F::btnCancel);
  p.Field("pnlInfo", &F::pnlInfo);
  p.Field("lblPrinter", &F::lblPrinter);
  p.Field("lblFileName", &F::lblFileName);
  p.Field("lblProgress", &F::lblProgress);
  p.Field("ProgressBar", &F::ProgressBar);
  p.Method("FormCreate", &F::FormCreate);
}

TMemoPrintProgress::TMemoPrintProgress(TComponent* AOwner) : TForm(AOwner) {
  InitInheritedComponent(this, TForm::StaticClass());
}

void TMemoPrintProgress::FormCreate(TObject*) {
  // Without a main form the window keeps its own font.
  if (TCustomForm* main = Application->MainForm()) Font()->Assign(main->Font());
  SetCaption(DCMessage(SDCPrintingStatus));
  lblPrinter->SetCaption(DCMessage(SDCSearchingPrinters));
  lblProgress->SetCaption(DCMessage(SDCPrintingPages));
  btnCancel->SetCaption(DCMessage(SDCCancel));
}
