/*
 * Carries a set of print options into the check boxes of a dialog and back. The constructor loads
 * the form from its resource, which connects the controls and handlers registered by name at the
 * top. FormCreate then sets the captions, FormShow fills the boxes from FPrintOptions, and
 * OkButtonClick replaces that set. A caller sets the options before showing the form and reads
 * them after OK; without a click on OK they stay as given.
 */
#include "codeedit/dcMemoPg.h"

#include "platform/Streaming.h"
#include "toolkit/dccommon.h"
#include "toolkit/dcconsts.h"

IMPLEMENT_CLASS(TMemoPrintForm, p) {
  using F = TMemoPrintForm;
  // The strings must match the component names in the form's resource, and those of the methods
  // the event handlers named there. Renaming a member here means renaming it there too.
  p.Field("gbxPrintDestination", &F::gbxPrintDestination);
  p.Field("lblFileName", &F::lblFileName);
  p.Field("PrintSelCheck", &F::PrintSelCheck);
  p.Field("gbxOptions", &F::gbxOptions);
  p.Field("HeaderCheck", &F::HeaderCheck);
  p.Field("LineNumbersCheck", &F::LineNumbersCheck);
  p.Field("SyntaxPrintCheck", &F::SyntaxPrintCheck);
  p.Field("UseColorCheck", &F::UseColorCheck);
  p.Field("WrapLinesCheck", &F::WrapLinesCheck);
  p.Field("ShowPrintProgress", &F::ShowPrintProgress);
  p.Field("lblLeftMargin", &F::lblLeftMargin);
  p.Field("LeftMarginEdit", &F::LeftMarginEdit);
  p.Field("Panel1", &F::Panel1);
  p.Field("SetupButton", &F::SetupButton);
  p.Field("OkButton", &F::OkButton);
  p.Field("CancelButton", &F::CancelButton);
  p.Field("HelpButton", &F::HelpButton);
  p.Field("PrinterSetup", &F::PrinterSetup);
  p.Method("FormCreate", &F::FormCreate);
  p.Method("FormShow", &F::FormShow);
  p.Method("PrintSelCheckChange", &F::PrintSelCheckChange);
  p.Method("OkButtonClick", &F::OkButtonClick);
  p.Method("SetupButtonClick", &F::SetupButtonClick);
}

TMemoPrintForm::TMemoPrintForm(TComponent* AOwner) : TForm(AOwner) {
  // The control pointers are null until this call creates the controls. TForm is passed as the
  // ancestor at which the loading of inherited forms stops.
  InitInheritedComponent(this, TForm::StaticClass());
}

void TMemoPrintForm::FormCreate(TObject*) {
  ApplyMainFormFont(this);
  SetCaption(DCMessage(SDCPrint));
  gbxPrintDestination->SetCaption(DCMessage(SDCFileToPrint));
  PrintSelCheck->SetCaption(DCMessage(SDCPrintSelectedBlock));
  gbxOptions->SetCaption(DCMessage(SDCPrintOptionsGroup));
  HeaderCheck->SetCaption(DCMessage(SDCPrintHeader));
  LineNumbersCheck->SetCaption(DCMessage(SDCPrintLineNumbers));
  SyntaxPrintCheck->SetCaption(DCMessage(SDCPrintSyntax));
  UseColorCheck->SetCaption(DCMessage(SDCPrintUseColor));
  ShowPrintProgress->SetCaption(DCMessage(SDCPrintShowProgress));
  WrapLinesCheck->SetCaption(DCMessage(SDCPrintWrapLines));
  lblLeftMargin->SetCaption(DCMessage(SDCPrintLeftMargin));
  OkButton->SetCaption(DCMessage(SDCOK));
  CancelButton->SetCaption(DCMessage(SDCCancel));
  HelpButton->SetCaption(DCMessage(SDCHelp));
  SetupButton->SetCaption(DCMessage(SDCPrintSetup));
}

// poPrintSel is not looked at, so having it in the options does not check PrintSelCheck. Each
// other option that OkButtonClick collects has its line here; a new box needs both.
void TMemoPrintForm::FormShow(TObject*) {
  HeaderCheck->SetChecked(FPrintOptions.Contains(poPrintHeader));
  LineNumbersCheck->SetChecked(FPrintOptions.Contains(poLineNumbers));
  SyntaxPrintCheck->SetChecked(FPrintOptions.Contains(poPrintSyntax));
  UseColorCheck->SetChecked(FPrintOptions.Contains(poInColor));
  ShowPrintProgress->SetChecked(FPrintOptions.Contains(poShowProgress));
  WrapLinesCheck->SetChecked(FPrintOptions.Contains(poWrapLines));
}

// The dialog's title follows the box; unchecked, it goes back to the title that FormCreate gave
// it.
void TMemoPrintForm::PrintSelCheckChange(TObject*) {
  SetCaption(DCMessage(PrintSelCheck->Checked() ? SDCPrintSelection : SDCPrint));
}

// Starts from an empty set, so an option without a box in this table does not survive OK. With
// just HeaderCheck and WrapLinesCheck checked, the result is poPrintHeader and poWrapLines,
// whatever was set before.
void TMemoPrintForm::OkButtonClick(TObject*) {
  TDCPrintOptions o;
  const std::pair<TCheckBox*, TDCPrintOption> boxes[] = {
      {PrintSelCheck, poPrintSel},   {HeaderCheck, poPrintHeader},      {LineNumbersCheck, poLineNumbers},
      {SyntaxPrintCheck, poPrintSyntax}, {UseColorCheck, poInColor}, {ShowPrintProgress, poShowProgress},
      {WrapLinesCheck, poWrapLines}};
  for (const auto& [box, option] : boxes)
    if (box->Checked()) o.Include(option);
  FPrintOptions = o;
}

void TMemoPrintForm::SetupButtonClick(TObject*) { PrinterSetup->Execute(); }
