/*
 * Lets the user pick a schema, fills one dataset with that owner's rows and another with columns,
 * and searches the first by name. Data flows from the session given by UseSession through qSchema
 * into SchemaList, and a change there reopens qTables and qColumns. UseSession has to run before
 * the window is activated, since activation opens qSchema.
 */
#include "app/uDBA.h"

#include "app/AppImages.h"

TfrmDBA* frmDBA = nullptr;

IMPLEMENT_CLASS(TfrmDBA, p) {
  using T = TfrmDBA;
  p.Field("Panel1", &T::Panel1);
  p.Field("Label1", &T::Label1);
  p.Field("Label2", &T::Label2);
  p.Field("SchemaList", &T::SchemaList);
  p.Field("edFindTable", &T::edFindTable);
  p.Field("sBtnFindFirst", &T::sBtnFindFirst);
  p.Field("sBtnFindNext", &T::sBtnFindNext);
  p.Field("DBGrid1", &T::DBGrid1);
  p.Field("Splitter1", &T::Splitter1);
  p.Field("DBGrid2", &T::DBGrid2);
  p.Field("qSchema", &T::qSchema);
  p.Field("qTables", &T::qTables);
  p.Field("qColumns", &T::qColumns);
  p.Field("dsTables", &T::dsTables);
  p.Field("dsColumns", &T::dsColumns);
  p.Field("ImageList1", &T::ImageList1);
  p.Method("FormActivate", &T::FormActivate);
  p.Method("FormClose", &T::FormClose);
  p.Method("SchemaListChange", &T::SchemaListChange);
  p.Method("sBtnFindFirstClick", &T::sBtnFindFirstClick);
  p.Method("sBtnFindNextClick", &T::sBtnFindNextClick);
}

TfrmDBA::TfrmDBA(TComponent* Owner) : TForm(Owner) {
  // Streaming looks classes up by name, so they are registered before the form is loaded.
  RegisterDBAClasses();
  frmDBA = this;
  InitInheritedComponent(this, inherited::StaticClass());
  // The glyphs below are read from ImageList1, so its images go in first.
  AddToolImages(ImageList1);
  TBitmap Glyph;
  ImageList1->GetBitmap(tgFind, &Glyph);
  sBtnFindFirst->SetGlyph(&Glyph);
  ImageList1->GetBitmap(tgFindNext, &Glyph);
  sBtnFindNext->SetGlyph(&Glyph);
}

TfrmDBA::~TfrmDBA() {
  // A window made later has taken over the pointer, which then stays.
  if (frmDBA == this) frmDBA = nullptr;
}

void TfrmDBA::UseSession(TOracleSession* Session) {
  for (TOracleDataSet* D : {qSchema, qTables, qColumns}) D->SetSession(Session);
}

void TfrmDBA::FormActivate(TObject* Sender) {
  SchemaList->Items()->Clear();
  // The list stays as far as it was filled.
  try {
    // A qSchema still open is not opened again, only walked from its first row.
    if (!qSchema->Active()) qSchema->Open();
    for (qSchema->First(); !qSchema->Eof(); qSchema->Next())
      SchemaList->Items()->Add(qSchema->Fields()->Fields(0)->AsString());
  } catch (const Exception&) {
  }
}

// Hiding keeps the instance alive for BtnDBAClick to find and show again.
void TfrmDBA::FormClose(TObject* Sender, TCloseAction& Action) { Action = caHide; }

void TfrmDBA::SchemaListChange(TObject* Sender) {
  // Columns close before tables and open after them, so a failed table query leaves both closed.
  qColumns->Close();
  qTables->Close();
  qTables->SetVariable("OWNERNAME", SchemaList->GetText());
  qTables->Open();
  qColumns->Open();
}

void TfrmDBA::FindTable(Integer Options) {
  const String Pattern = edFindTable->GetText();
  // Until a schema has been chosen qTables may be closed, and the search does nothing.
  if (Pattern.empty() || !qTables->Active()) return;
  qTables->SearchRecord("Name", Pattern, Options);
}

void TfrmDBA::sBtnFindFirstClick(TObject* Sender) { FindTable(srFromBeginning | srWildcards); }

void TfrmDBA::sBtnFindNextClick(TObject* Sender) { FindTable(srFromCurrent | srWildcards); }

void RegisterDBAClasses() {
  RegisterClasses({TfrmDBA::StaticClass(), TPanel::StaticClass(), TLabel::StaticClass(), TComboBox::StaticClass(),
                   TEdit::StaticClass(), TSpeedButton::StaticClass(), TDBGrid::StaticClass(),
                   TSplitter::StaticClass(), TOracleDataSet::StaticClass(), TDataSource::StaticClass(),
                   TImageList::StaticClass()});
}
