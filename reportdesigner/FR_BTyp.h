// The chooser of a new band's type.
#pragma once

#include "platform/Forms.h"
#include "platform/StdCtrls.h"

class TfrBandTypesForm : public TForm {
  DECLARE_CLASS(TfrBandTypesForm, TForm)
  explicit TfrBandTypesForm(TComponent* owner);

  // Set before showing: the current page is shown by a subreport object.
  bool IsSubreport = false;
  // The chosen type, read after OK.
  Byte SelectedTyp = 0;
  TGroupBox* GB1 = nullptr;
  TButton *Button1 = nullptr, *Button2 = nullptr;
  // One per band type, made when the form shows.
  std::vector<TRadioButton*> Buttons;

private:
  void FormShow(TObject* Sender);
  void TypeClick(TObject* Sender);
};
