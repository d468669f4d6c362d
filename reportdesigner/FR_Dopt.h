// The report options: the printer the report is laid out for, whether the
// printer is chosen when the report loads, and two passes.
#pragma once

#include "platform/Forms.h"
#include "platform/StdCtrls.h"

class TfrDocOptForm : public TForm {
  DECLARE_CLASS(TfrDocOptForm, TForm)
  explicit TfrDocOptForm(TComponent* owner);

  TGroupBox *GroupBox1 = nullptr, *GroupBox2 = nullptr;
  TListBox* LB1 = nullptr;
  TCheckBox *CB1 = nullptr, *CB2 = nullptr;
  TButton *Button1 = nullptr, *Button2 = nullptr;

private:
  void FormShow(TObject* Sender);
  void LB1DrawItem(TWinControl* Control, Integer Index, TRect Rect, TOwnerDrawState State);
};
