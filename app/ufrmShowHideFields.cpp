/*
 * Ties the names of the dialog's controls to its members, loads them when a dialog is constructed
 * and keeps the newest instance in a global.
 */
#include "app/ufrmShowHideFields.h"

TfrmShowHideFields* frmShowHideFields = nullptr;

IMPLEMENT_CLASS(TfrmShowHideFields, p) {
  using T = TfrmShowHideFields;
  p.Field("Panel1", &T::Panel1);
  p.Field("clbShowHide", &T::clbShowHide);
  p.Field("Memo1", &T::Memo1);
  p.Field("btnCancel", &T::btnCancel);
  p.Field("btnOK", &T::btnOK);
}

TfrmShowHideFields::TfrmShowHideFields(TComponent* Owner) : TForm(Owner) {
  // Must precede the load below, which looks control classes up by registered name.
  RegisterShowHideFieldsClasses();
  frmShowHideFields = this;
  InitInheritedComponent(this, inherited::StaticClass());
}

TfrmShowHideFields::~TfrmShowHideFields() {
  // When a second dialog has been made since, the pointer is that one's and stays.
  if (frmShowHideFields == this) frmShowHideFields = nullptr;
}

void RegisterShowHideFieldsClasses() {
  RegisterClasses({TfrmShowHideFields::StaticClass(), TPanel::StaticClass(), TCheckListBox::StaticClass(),
                   TMemo::StaticClass(), TBitBtn::StaticClass()});
}
