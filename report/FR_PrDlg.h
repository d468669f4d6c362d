// The print dialog of the preview: printer, page range, copies, collation
// and odd or even pages. The choice stays in the controls for the caller.
#pragma once

#include "platform/Dialogs.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"
#include "report/FR_Ctrls.h"

class TfrPrintForm : public TForm {
  DECLARE_CLASS(TfrPrintForm, TForm)
  explicit TfrPrintForm(TComponent* owner);
  ~TfrPrintForm() override;

  TGroupBox* GroupBox1 = nullptr;
  TLabel* Label4 = nullptr;
  TComboBox* CB1 = nullptr;
  TButton* PropButton = nullptr;
  TImage* Image1 = nullptr;
  TGroupBox* GroupBox2 = nullptr;
  TRadioButton* RB1 = nullptr;
  TRadioButton* RB2 = nullptr;
  TRadioButton* RB3 = nullptr;
  TEdit* E2 = nullptr;
  TLabel* Label2 = nullptr;
  TGroupBox* GroupBox3 = nullptr;
  TLabel* Label1 = nullptr;
  TEdit* E1 = nullptr;
  TPanel* Panel1 = nullptr;
  TfrSpeedButton* frSpeedButton1 = nullptr;
  TfrSpeedButton* frSpeedButton2 = nullptr;
  TCheckBox* CollateCB = nullptr;
  TLabel* Label3 = nullptr;
  TImage* CollateImg = nullptr;
  TImage* NonCollateImg = nullptr;
  TLabel* Label5 = nullptr;
  TComboBox* CB2 = nullptr;
  TButton* Button1 = nullptr;
  TButton* Button2 = nullptr;
  TPrinterSetupDialog* PrinterSetupDialog1 = nullptr;

  // Prn's printer when the dialog was made; put back unless it ends with OK.
  Integer OldIndex() const { return FOldIndex; }

  void FormClose(TObject* Sender, TCloseAction& Action);
  void CB1Click(TObject* Sender);
  void CB1DrawItem(TWinControl* Control, Integer Index, TRect Rect, TOwnerDrawState State);
  void PropButtonClick(TObject* Sender);
  void RB3Click(TObject* Sender);
  void E2Enter(TObject* Sender);
  void CollateCBClick(TObject* Sender);
  void Label3Click(TObject* Sender);
  void frSpeedButton1Click(TObject* Sender);
  void frSpeedButton2Click(TObject* Sender);

private:
  Integer FOldIndex = 0;
};

void RegisterPrDlgClasses();
