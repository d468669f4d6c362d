/*
 * Sets up a one-line text prompt. The constructor registers the control classes before it loads
 * the layout that names them, and the global follows the instance constructed last.
 */
#include "querybuilder/ufrmInput.h"

TfrmInput* frmInput = nullptr;

IMPLEMENT_CLASS(TfrmInput, p) {
  using T = TfrmInput;
  p.Field("Label1", &T::Label1);
  p.Field("edInputText", &T::edInputText);
  p.Field("btnOK", &T::btnOK);
  p.Field("btnCancel", &T::btnCancel);
}

TfrmInput::TfrmInput(TComponent* Owner) : TForm(Owner) {
  RegisterInputClasses();
  frmInput = this;
  InitInheritedComponent(this, inherited::StaticClass());
}

TfrmInput::~TfrmInput() {
  if (frmInput == this) frmInput = nullptr;
}

void RegisterInputClasses() {
  RegisterClasses({TfrmInput::StaticClass(), TLabel::StaticClass(), TEdit::StaticClass(), TButton::StaticClass()});
}
