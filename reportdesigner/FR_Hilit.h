// The conditional highlight of a text object: a condition, a font colour and
// style, and a fill (0x1FFFFFFF: none).
#pragma once

#include "platform/Dialogs.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"
#include "report/FR_Class.h"
#include "report/FR_Ctrls.h"

class TfrHilightForm : public TForm {
  DECLARE_CLASS(TfrHilightForm, TForm)
  explicit TfrHilightForm(TComponent* owner);

  // Set before showing and read after OK.
  TColor FontColor = clBlack, FillColor = clTransparentFill;
  // Fills the form from the memo's highlight, and the memo from the form.
  void Load(TfrMemoView* Memo);
  void Store(TfrMemoView* Memo);

  TGroupBox *GroupBox1 = nullptr, *GroupBox2 = nullptr, *GroupBox3 = nullptr;
  TfrComboEdit* Edit1 = nullptr;
  TfrSpeedButton *SpeedButton1 = nullptr, *SpeedButton2 = nullptr;
  TCheckBox *CB1 = nullptr, *CB2 = nullptr, *CB3 = nullptr;
  TRadioButton *RB1 = nullptr, *RB2 = nullptr;
  TColorDialog* ColorDialog1 = nullptr;
  TButton *Button1 = nullptr, *Button2 = nullptr;
  void SpeedButton1Click(TObject* Sender);
  void SpeedButton2Click(TObject* Sender);
  void RBClick(TObject* Sender);

private:
  void FormActivate(TObject* Sender);
  void ExprButtonClick(TObject* Sender);
  void PaintGlyphs();
};
