/*
 * Loads a form with a check list and two buttons from its resource, after registering their
 * classes. The global is set before loading and cleared by the destructor if it still points to
 * that form.
 */
#include "querybuilder/uTableList.h"

TfrmDeleteTable* frmDeleteTable = nullptr;

IMPLEMENT_CLASS(TfrmDeleteTable, p) {
  using T = TfrmDeleteTable;
  p.Field("clbTables", &T::clbTables);
  p.Field("btnCancel", &T::btnCancel);
  p.Field("btnOK", &T::btnOK);
}

TfrmDeleteTable::TfrmDeleteTable(TComponent* Owner) : TForm(Owner) {
  RegisterTableListClasses();
  frmDeleteTable = this;
  InitInheritedComponent(this, inherited::StaticClass());
}

TfrmDeleteTable::~TfrmDeleteTable() {
  if (frmDeleteTable == this) frmDeleteTable = nullptr;
}

void RegisterTableListClasses() {
  RegisterClasses({TfrmDeleteTable::StaticClass(), TCheckListBox::StaticClass(), TButton::StaticClass()});
}
