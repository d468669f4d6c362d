/*
 * Edits a node's lookup lists straight in the qSetParams dataset through data-aware controls. A
 * name picked in the combo box is copied into the name editor, a new row is stamped with NodeId,
 * and closing with OK posts what is pending. NodeId must therefore be set before a row is
 * inserted.
 */
#include "app/uSetParams.h"

#include "platform/Dialogs.h"

TfrmSetParams* frmSetParams = nullptr;

IMPLEMENT_CLASS(TfrmSetParams, p) {
  using T = TfrmSetParams;
  p.Field("DBNavigator1", &T::DBNavigator1);
  p.Field("Label1", &T::Label1);
  p.Field("DBEdit1", &T::DBEdit1);
  p.Field("Label2", &T::Label2);
  p.Field("cbParams", &T::cbParams);
  p.Field("Button1", &T::Button1);
  p.Field("GroupBox1", &T::GroupBox1);
  p.Field("DBMemo1", &T::DBMemo1);
  p.Field("GroupBox2", &T::GroupBox2);
  p.Field("DBMemo2", &T::DBMemo2);
  p.Field("btnCancel", &T::btnCancel);
  p.Field("btnOK", &T::btnOK);
  p.Field("qSetParams", &T::qSetParams);
  p.Field("DataSource1", &T::DataSource1);
  p.Method("Button1Click", &T::Button1Click);
  p.Method("qSetParamsNewRecord", &T::qSetParamsNewRecord);
  p.Method("FormCloseQuery", &T::FormCloseQuery);
}

TfrmSetParams::TfrmSetParams(TComponent* Owner) : TForm(Owner) {
  RegisterSetParamsClasses();
  frmSetParams = this;
  InitInheritedComponent(this, inherited::StaticClass());
}

TfrmSetParams::~TfrmSetParams() {
  if (frmSetParams == this) frmSetParams = nullptr;
}

void TfrmSetParams::Button1Click(TObject* Sender) {
  if (cbParams->GetText().empty()) return;
  // A row already being edited or inserted goes on as it is; otherwise the current one is put into
  // edit state before its name changes.
  if (qSetParams->State() != dsEdit && qSetParams->State() != dsInsert) qSetParams->Edit();
  DBEdit1->SetText(cbParams->GetText());
}

void TfrmSetParams::FormCloseQuery(TObject* Sender, bool& CanClose) {
  // Only OK with a pending edit or insert posts here. Any other close passes without a post, and
  // so does OK when nothing is pending.
  if (ModalResult() != mrOk || (qSetParams->State() != dsEdit && qSetParams->State() != dsInsert)) return;
  try {
    qSetParams->Post();
  } catch (const Exception& E) {
    MessageDlg(E.Message(), mtError, {mbOK});
    CanClose = false;
  }
}

void TfrmSetParams::qSetParamsNewRecord(TDataSet* DataSet) {
  // Without the node's id a new list would be stored and never found.
  DataSet->FieldByName("RECORDID")->SetAsInteger(NodeId);
}

void RegisterSetParamsClasses() {
  // The two field classes have no member in the form, but the loader can only create classes that
  // are registered.
  RegisterClasses({TfrmSetParams::StaticClass(), TDBNavigator::StaticClass(), TLabel::StaticClass(),
                   TDBEdit::StaticClass(), TComboBox::StaticClass(), TButton::StaticClass(),
                   TGroupBox::StaticClass(), TDBMemo::StaticClass(), TBitBtn::StaticClass(),
                   TOracleDataSet::StaticClass(), TDataSource::StaticClass(), TFloatField::StaticClass(),
                   TStringField::StaticClass()});
}
