/*
 * Fills the dialog for adding tables and views from the data sets of a TfrmVekORAQB. Prepare has
 * to come first: it stores the builder, copies its schema names into the combo box and lists the
 * defined views, which do not depend on the chosen schema. After that, each schema change lists
 * tables and views anew through FillObjectNames.
 */
#include "querybuilder/uOraTableAdd2.h"

#include "querybuilder/ufrmVekORAQB.h"

TfrmOraAddTable* frmOraAddTable = nullptr;

IMPLEMENT_CLASS(TfrmOraAddTable, p) {
  using T = TfrmOraAddTable;
  p.Field("Panel1", &T::Panel1);
  p.Field("Label1", &T::Label1);
  p.Field("cbSchema", &T::cbSchema);
  p.Field("PageControl1", &T::PageControl1);
  p.Field("tsTables", &T::tsTables);
  p.Field("tsViews", &T::tsViews);
  p.Field("tsDefinedViews", &T::tsDefinedViews);
  p.Field("clbTableList", &T::clbTableList);
  p.Field("clbViewList", &T::clbViewList);
  p.Field("clbDefinedViewList", &T::clbDefinedViewList);
  p.Field("btnCancel", &T::btnCancel);
  p.Field("btnOK", &T::btnOK);
  p.Method("cbSchemaChange", &T::cbSchemaChange);
}

TfrmOraAddTable::TfrmOraAddTable(TComponent* Owner) : TForm(Owner) {
  // The classes are registered before the form's resource is read, since streaming finds component
  // classes by name.
  RegisterOraTableAddClasses();
  frmOraAddTable = this;
  InitInheritedComponent(this, inherited::StaticClass());
}

TfrmOraAddTable::~TfrmOraAddTable() {
  // A later form may have taken over the global, so it is cleared only by the form it points to.
  if (frmOraAddTable == this) frmOraAddTable = nullptr;
}

namespace {
// The Name column of a query opened with OWNERNAME bound to owner, into a list.
void FillObjectNames(TOracleDataSet* q, const String& owner, TCheckListBox* list) {
  // Closing first makes Open run the query again with the new owner; on an open data set Open does
  // nothing.
  q->Close();
  q->SetVariable("OWNERNAME", owner);
  q->Open();
  list->Items()->BeginUpdate();
  list->Items()->Clear();
  TField* name = q->FieldByName("Name");
  for (q->First(); !q->Eof(); q->Next()) list->Items()->Add(name->AsString());
  list->Items()->EndUpdate();
}
}  // namespace

void TfrmOraAddTable::Prepare(TfrmVekORAQB* builder) {
  FBuilder = builder;
  cbSchema->Items()->Assign(builder->Schemas());
  // The defined views are those of the owner their boxes will use.
  FillObjectNames(builder->qDefinedViews, DefinedViewsOwner, clbDefinedViewList);
}

void TfrmOraAddTable::cbSchemaChange(TObject*) {
  // Until Prepare has run there are no queries to ask.
  if (!FBuilder) return;
  FillObjectNames(FBuilder->qSchemaTables, cbSchema->Text(), clbTableList);
  FillObjectNames(FBuilder->qSchemaViews, cbSchema->Text(), clbViewList);
}

void RegisterOraTableAddClasses() {
  RegisterClasses({TfrmOraAddTable::StaticClass(), TPanel::StaticClass(), TLabel::StaticClass(),
                   TComboBox::StaticClass(), TPageControl::StaticClass(), TTabSheet::StaticClass(),
                   TCheckListBox::StaticClass(), TButton::StaticClass()});
}
