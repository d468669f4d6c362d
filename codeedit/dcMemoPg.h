// The editor's print dialog: what to print (the text or the selected block)
// and how, mapped to and from the memo's print options.
#pragma once

#include "codeedit/dcmemo.h"
#include "platform/Dialogs.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"

// Texts of the print dialogs in the string table.
constexpr Integer SDCPrintOptionsGroup = 65345;
constexpr Integer SDCPrintSetup = 65346;
constexpr Integer SDCPrintHeader = 65347;
constexpr Integer SDCPrintLineNumbers = 65348;
constexpr Integer SDCPrintSyntax = 65349;
constexpr Integer SDCPrintUseColor = 65350;
constexpr Integer SDCPrintShowProgress = 65351;
constexpr Integer SDCPrintWrapLines = 65352;
constexpr Integer SDCPrintLeftMargin = 65353;
constexpr Integer SDCPrintingStatus = 65370;
constexpr Integer SDCSearchingPrinters = 65371;
constexpr Integer SDCPrintingPages = 65372;
constexpr Integer SDCPrint = 65373;
constexpr Integer SDCPrintSelection = 65374;
constexpr Integer SDCFileToPrint = 65375;

class TMemoPrintForm : public TForm {
  DECLARE_CLASS(TMemoPrintForm, TForm)
  explicit TMemoPrintForm(TComponent* AOwner);

  TGroupBox* gbxPrintDestination = nullptr;
  TLabel* lblFileName = nullptr;
  TCheckBox* PrintSelCheck = nullptr;
  TGroupBox* gbxOptions = nullptr;
  TCheckBox* HeaderCheck = nullptr;
  TCheckBox* LineNumbersCheck = nullptr;
  TCheckBox* SyntaxPrintCheck = nullptr;
  TCheckBox* UseColorCheck = nullptr;
  TCheckBox* WrapLinesCheck = nullptr;
  TCheckBox* ShowPrintProgress = nullptr;
  // Kept disabled: the margin is the memo's PrintIndent.
  TLabel* lblLeftMargin = nullptr;
  TEdit* LeftMarginEdit = nullptr;
  TPanel* Panel1 = nullptr;
  TButton* SetupButton = nullptr;
  TButton* OkButton = nullptr;
  TButton* CancelButton = nullptr;
  TButton* HelpButton = nullptr;
  TPrinterSetupDialog* PrinterSetup = nullptr;

  void FormCreate(TObject* Sender);
  // The boxes from the options; PrintSelCheck stays as the caller set it.
  void FormShow(TObject* Sender);
  void PrintSelCheckChange(TObject* Sender);
  // The options anew from the boxes.
  void OkButtonClick(TObject* Sender);
  void SetupButtonClick(TObject* Sender);

  TDCPrintOptions PrintOptions() const { return FPrintOptions; }
  void SetPrintOptions(TDCPrintOptions Value) { FPrintOptions = Value; }

private:
  TDCPrintOptions FPrintOptions;
};
