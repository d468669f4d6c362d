/*
 * Puts the shared child node dataset behind a modal dialog's data source and hands nothing back
 * itself: the caller reads that dataset's current row once the dialog has closed.
 */
#include "app/uMultiChoice.h"

#include "app/uViewData.h"

TfrmMultiChoice* frmMultiChoice = nullptr;

IMPLEMENT_CLASS(TfrmMultiChoice, p) {
  using T = TfrmMultiChoice;
  p.Field("DBNavigator1", &T::DBNavigator1);
  p.Field("DBGrid1", &T::DBGrid1);
  p.Field("btnCancel", &T::btnCancel);
  p.Field("btnOK", &T::btnOK);
  p.Field("DataSource1", &T::DataSource1);
}

TfrmMultiChoice::TfrmMultiChoice(TComponent* Owner) : TForm(Owner) {
  // Registering comes before loading because the form loader creates the controls by class name.
  // DataSource1 is null until that loading has set it.
  RegisterMultiChoiceClasses();
  frmMultiChoice = this;
  InitInheritedComponent(this, inherited::StaticClass());
  // The children of the node last asked for, shared by every data window.
  if (DataWindowHost) DataSource1->SetDataSet(DataWindowHost->ChildNodes());
}

TfrmMultiChoice::~TfrmMultiChoice() {
  if (frmMultiChoice == this) frmMultiChoice = nullptr;
}

void RegisterMultiChoiceClasses() {
  RegisterClasses({TfrmMultiChoice::StaticClass(), TDBNavigator::StaticClass(), TDBGrid::StaticClass(),
                   TBitBtn::StaticClass(), TDataSource::StaticClass()});
}
