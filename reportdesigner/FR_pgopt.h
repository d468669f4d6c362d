// The page options: paper and orientation, paper source, margins, and the
// column layout of a report page.
#pragma once

#include <memory>

#include "platform/ComCtrls.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"
#include "report/FR_Ctrls.h"

class TfrPgoptForm : public TForm {
  DECLARE_CLASS(TfrPgoptForm, TForm)
  explicit TfrPgoptForm(TComponent* owner);

  TPageControl* PageControl1 = nullptr;
  TTabSheet *TabSheet1 = nullptr, *TabSheet2 = nullptr, *TabSheet3 = nullptr, *TabSheet4 = nullptr;
  // Paper.
  TGroupBox *GroupBox2 = nullptr, *GroupBox3 = nullptr;
  TRadioButton *RB1 = nullptr, *RB2 = nullptr;
  TImage *imgPortrait = nullptr, *imgLandScape = nullptr;
  TComboBox* ComB1 = nullptr;
  TLabel *Label1 = nullptr, *Label2 = nullptr;
  TEdit *E1 = nullptr, *E2 = nullptr;
  // Source.
  TGroupBox* GroupBox6 = nullptr;
  TListBox* BinList = nullptr;
  // Margins.
  TGroupBox* GroupBox4 = nullptr;
  TLabel *Label3 = nullptr, *Label4 = nullptr, *Label5 = nullptr, *Label6 = nullptr;
  TEdit *E3 = nullptr, *E4 = nullptr, *E5 = nullptr, *E6 = nullptr;
  TCheckBox* CB5 = nullptr;
  // Options.
  TGroupBox *GroupBox1 = nullptr, *GroupBox5 = nullptr;
  TCheckBox* CB1 = nullptr;
  TLabel *Label7 = nullptr, *Label8 = nullptr;
  TEdit *Edit1 = nullptr, *E7 = nullptr;
  TfrSpeedButton *SB1 = nullptr, *SB2 = nullptr;
  TButton *Button1 = nullptr, *Button2 = nullptr;

  // The paper code of each entry of ComB1 (the printer's paper table).
  std::vector<Word> PaperCodes;

  void RBClick(TObject* Sender);
  void ComB1Click(TObject* Sender);
  void SB1Click(TObject* Sender);
  void SB2Click(TObject* Sender);

private:
  void FormShow(TObject* Sender);
  // OK is refused while a field holds no usable number: the field is shown with the conversion message.
  void FormCloseQuery(TObject* Sender, bool& CanClose);
  std::unique_ptr<TBitmap> FUp, FDown;
};
