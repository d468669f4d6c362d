/*
 * Loads a form with one label and a button from its resource, registering the classes first. The
 * destructor clears the global only if no later form has taken it over.
 */
#include "querybuilder/uVekORAQBAbout.h"

TVekSQLQBAboutForm* VekSQLQBAboutForm = nullptr;

IMPLEMENT_CLASS(TVekSQLQBAboutForm, p) {
  p.Field("Label1", &TVekSQLQBAboutForm::Label1);
  p.Field("btnOK", &TVekSQLQBAboutForm::btnOK);
}

TVekSQLQBAboutForm::TVekSQLQBAboutForm(TComponent* Owner) : TForm(Owner) {
  RegisterQBAboutClasses();
  VekSQLQBAboutForm = this;
  InitInheritedComponent(this, inherited::StaticClass());
}

TVekSQLQBAboutForm::~TVekSQLQBAboutForm() {
  if (VekSQLQBAboutForm == this) VekSQLQBAboutForm = nullptr;
}

void RegisterQBAboutClasses() {
  RegisterClasses({TVekSQLQBAboutForm::StaticClass(), TLabel::StaticClass(), TButton::StaticClass()});
}
