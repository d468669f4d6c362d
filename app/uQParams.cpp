/*
 * Asks for bind variables in a string grid whose columns hold name, type and value, in that order.
 * The opener fills the rows and sets NodeId, then reads the cells back after mrOk. A right click
 * queries the stored lookup of the row's variable and lets the user pick from a value list; the
 * type items only write a type name into the current row.
 */
#include "app/uQParams.h"

#include <memory>

#include "app/uValueList.h"
#include "platform/Dialogs.h"

TfrmQParams* frmQParams = nullptr;

IMPLEMENT_CLASS(TfrmQParams, p) {
  using T = TfrmQParams;
  p.Field("Label1", &T::Label1);
  p.Field("SG", &T::SG);
  p.Field("btnCancel", &T::btnCancel);
  p.Field("btnOK", &T::btnOK);
  p.Field("PopupMenu1", &T::PopupMenu1);
  p.Field("otString1", &T::otString1);
  p.Field("otInteger1", &T::otInteger1);
  p.Field("otFloat1", &T::otFloat1);
  p.Field("otDate1", &T::otDate1);
  p.Field("qLookup", &T::qLookup);
  p.Method("SGMouseUp", &T::SGMouseUp);
  p.Method("otString1Click", &T::otString1Click);
  p.Method("otInteger1Click", &T::otInteger1Click);
  p.Method("otFloat1Click", &T::otFloat1Click);
  p.Method("otDate1Click", &T::otDate1Click);
}

TfrmQParams::TfrmQParams(TComponent* Owner) : TForm(Owner) {
  RegisterQParamsClasses();
  frmQParams = this;
  InitInheritedComponent(this, inherited::StaticClass());
}

TfrmQParams::~TfrmQParams() {
  if (frmQParams == this) frmQParams = nullptr;
}

void TfrmQParams::SGMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (Button != mbRight) return;
  // The list is the clicked row's, and its value goes there: the row under the
  // mouse becomes current first. The header and the space below the rows offer nothing.
  Integer Col, Row;
  SG->MouseToCell(X, Y, Col, Row);
  // With one header row and a RowCount of 4, rows 1 to 3 pass.
  if (Row < SG->FixedRows() || Row >= SG->RowCount()) return;
  SG->SetRow(Row);
  if (SG->Row() != Row) return;
  const String Name = SG->Cells[0][Row];
  std::unique_ptr<TfrmValueList> List(new TfrmValueList(Application));
  List->ParamName = Name;
  // Closes the lookup on every way out, whether the list is empty, cancelled or an exception
  // leaves the method.
  struct TCloseLookup {
    TOracleDataSet* Q;
    ~TCloseLookup() { Q->Close(); }
  } CloseLookup{qLookup};
  qLookup->Close();
  qLookup->SetVariable("RECORDID", NodeId);
  qLookup->SetVariable("PARAMNAME", Name);
  qLookup->Open();
  if (qLookup->IsEmpty()) {
    ShowMessage("No Lookup Values Available for:" + Name);
    return;
  }
  // Only the first lookup row of the name counts.
  List->ListBox1->Items()->SetText(qLookup->FieldByName("USRVAL")->AsString());
  List->SysValues()->SetText(qLookup->FieldByName("SYSVAL")->AsString());
  // The user sees USRVAL but the cell gets SYSVAL: picking entry 2 writes the third SYSVAL line,
  // so both texts must keep the same line order. OK without a selection leaves the cell alone.
  if (List->ShowModal() == mrOk && List->ListBox1->ItemIndex() >= 0)
    SG->Cells[2][Row] = List->SysValues()->Strings(List->ListBox1->ItemIndex());
}

// The type is kept as text, and the drill-down compares it with "otString", so the spelling
// matters.
void TfrmQParams::SetType(const String& Name) { SG->Cells[1][SG->Row()] = Name; }
void TfrmQParams::otString1Click(TObject* Sender) { SetType("otString"); }
void TfrmQParams::otInteger1Click(TObject* Sender) { SetType("otInteger"); }
void TfrmQParams::otFloat1Click(TObject* Sender) { SetType("otFloat"); }
void TfrmQParams::otDate1Click(TObject* Sender) { SetType("otDate"); }

void RegisterQParamsClasses() {
  RegisterClasses({TfrmQParams::StaticClass(), TLabel::StaticClass(), TStringGrid::StaticClass(),
                   TBitBtn::StaticClass(), TPopupMenu::StaticClass(), TMenuItem::StaticClass(),
                   TOracleDataSet::StaticClass()});
}
