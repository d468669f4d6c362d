/*
 * Ties a dialog's controls to its stored layout. The constructor registers the classes first,
 * because the layout load that follows creates its components by class name and then fills the
 * members listed in the field table.
 */
#include "querybuilder/uVekORAQBSQLink.h"

TfrmVekORAQBSQLink* frmVekORAQBSQLink = nullptr;

IMPLEMENT_CLASS(TfrmVekORAQBSQLink, p) {
  using T = TfrmVekORAQBSQLink;
  p.Field("Label1", &T::Label1);
  p.Field("Label2", &T::Label2);
  p.Field("Label3", &T::Label3);
  p.Field("Label4", &T::Label4);
  p.Field("txtTable1", &T::txtTable1);
  p.Field("txtCol1", &T::txtCol1);
  p.Field("txtTable2", &T::txtTable2);
  p.Field("txtCol2", &T::txtCol2);
  p.Field("RadioOpt", &T::RadioOpt);
  p.Field("RadioType", &T::RadioType);
  p.Field("btnOK", &T::btnOK);
  p.Field("btnCancel", &T::btnCancel);
}

TfrmVekORAQBSQLink::TfrmVekORAQBSQLink(TComponent* Owner) : TForm(Owner) {
  RegisterQBSQLinkClasses();
  frmVekORAQBSQLink = this;
  InitInheritedComponent(this, inherited::StaticClass());
}

TfrmVekORAQBSQLink::~TfrmVekORAQBSQLink() {
  // A form created later has taken the global over and must keep it.
  if (frmVekORAQBSQLink == this) frmVekORAQBSQLink = nullptr;
}

void RegisterQBSQLinkClasses() {
  RegisterClasses({TfrmVekORAQBSQLink::StaticClass(), TLabel::StaticClass(), TRadioGroup::StaticClass(),
                   TButton::StaticClass()});
}
