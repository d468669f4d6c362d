/*
 * Runs the dialog for one field of a query and builds the field's condition text. Picking a
 * condition shows the inputs it needs and copies its name to a panel. Build then reads that panel,
 * the field name and type panels, the alias and the values, and writes the finished condition into
 * the constraint box. For IN, the values are first gathered one by one in a list.
 */
#include "querybuilder/uOraFldProps.h"

#include "platform/Dialogs.h"
#include "querybuilder/uVekORAQBLib.h"

TfrmOraFldProps* frmOraFldProps = nullptr;

// Ties the names in the stored form to the members and click handlers, so a component renamed on
// one side has to be renamed on the other.
IMPLEMENT_CLASS(TfrmOraFldProps, p) {
  using T = TfrmOraFldProps;
  p.Field("DCGroupBar1", &T::DCGroupBar1);
  p.Field("grpDescriptions", &T::grpDescriptions);
  p.Field("grpConstraint", &T::grpConstraint);
  p.Field("Label1", &T::Label1);
  p.Field("Label2", &T::Label2);
  p.Field("Label3", &T::Label3);
  p.Field("Label4", &T::Label4);
  p.Field("Label5", &T::Label5);
  p.Field("edFieldName", &T::edFieldName);
  p.Field("edTableName", &T::edTableName);
  p.Field("edTableAlias", &T::edTableAlias);
  p.Field("edFieldType", &T::edFieldType);
  p.Field("edFieldAlias", &T::edFieldAlias);
  p.Field("cbShowField", &T::cbShowField);
  p.Field("cbGroupField", &T::cbGroupField);
  p.Field("rgFunction", &T::rgFunction);
  p.Field("rgSort", &T::rgSort);
  p.Field("Label6", &T::Label6);
  p.Field("Label7", &T::Label7);
  p.Field("Label8", &T::Label8);
  p.Field("lblAnd", &T::lblAnd);
  p.Field("Label9", &T::Label9);
  p.Field("pFieldName", &T::pFieldName);
  p.Field("pCondition", &T::pCondition);
  p.Field("pDataType", &T::pDataType);
  p.Field("edLowFieldValue", &T::edLowFieldValue);
  p.Field("edHighFieldValue", &T::edHighFieldValue);
  p.Field("BtnAddToSet", &T::BtnAddToSet);
  p.Field("BtnDelete", &T::BtnDelete);
  p.Field("lbInSet", &T::lbInSet);
  p.Field("Conditions", &T::Conditions);
  p.Field("BtnBuild", &T::BtnBuild);
  p.Field("edConstraint", &T::edConstraint);
  p.Field("BtnClear", &T::BtnClear);
  p.Field("BtnCancel", &T::BtnCancel);
  p.Field("BtnOK", &T::BtnOK);
  p.Method("ConditionsClick", &T::ConditionsClick);
  p.Method("lbInSetClick", &T::lbInSetClick);
  p.Method("BtnDeleteClick", &T::BtnDeleteClick);
  p.Method("BtnAddToSetClick", &T::BtnAddToSetClick);
  p.Method("BtnClearClick", &T::BtnClearClick);
  p.Method("BtnBuildClick", &T::BtnBuildClick);
}

TfrmOraFldProps::TfrmOraFldProps(TComponent* Owner) : TForm(Owner) {
  // The classes have to be known before the form is loaded, because its components are created by
  // class name.
  RegisterOraFldPropsClasses();
  frmOraFldProps = this;
  InitInheritedComponent(this, inherited::StaticClass());
}

TfrmOraFldProps::~TfrmOraFldProps() {
  // Cleared only if it still points here, so that destroying an older dialog does not drop a newer
  // one.
  if (frmOraFldProps == this) frmOraFldProps = nullptr;
}

// Hides the optional inputs first, so that nothing is left over from the condition picked before,
// then shows what BETWEEN or IN needs.
void TfrmOraFldProps::ConditionsClick(TObject*) {
  lblAnd->Hide();
  BtnDelete->Hide();
  BtnAddToSet->Hide();
  edHighFieldValue->Hide();
  lbInSet->Hide();
  edLowFieldValue->Show();
  Integer i = Conditions->ItemIndex();
  // With no row picked the condition is empty, and just the low value stays on show.
  String cond = i >= 0 && i < Conditions->Items()->Count() ? Conditions->Items()->Strings(i) : String();
  pCondition->SetCaption(cond);
  if (cond == "BETWEEN") {
    edHighFieldValue->Show();
    lblAnd->Show();
  } else if (cond == "IN") {
    BtnAddToSet->Show();
    BtnDelete->Show();
    lbInSet->Show();
  }
}

void TfrmOraFldProps::lbInSetClick(TObject*) { BtnDelete->SetVisible(lbInSet->ItemIndex() >= 0); }

void TfrmOraFldProps::BtnDeleteClick(TObject*) {
  Integer i = lbInSet->ItemIndex();
  if (i >= 0) lbInSet->Items()->Delete(i);
}

void TfrmOraFldProps::BtnAddToSetClick(TObject*) {
  String v = edLowFieldValue->Text();
  // A value already in the set is not added twice; it stays in the edit box.
  if (lbInSet->Items()->IndexOf(v) >= 0) return;
  lbInSet->Items()->Add(v);
  edLowFieldValue->SetText("");
}

void TfrmOraFldProps::BtnClearClick(TObject*) { edConstraint->SetText(""); }

namespace {
// A quoted value keeps an embedded quote as two, so the condition stays valid SQL.
String QuotedValue(const String& v, const String& quote) {
  if (quote.empty()) return v;
  String r = quote;
  // With a quote given, O'Brien becomes 'O''Brien'.
  for (char c : v) {
    r += c;
    if (c == '\'') r += c;
  }
  return r + quote;
}
}  // namespace

// Empties the constraint first, so a warning about missing values leaves it blank and not with an
// older condition.
void TfrmOraFldProps::BtnBuildClick(TObject*) {
  edConstraint->SetText("");
  String alias = edTableAlias->Text(), field = QBSqlName(pFieldName->Caption());
  String type = pDataType->Caption();
  // Holds both dataset field types and Oracle column types, as the type panel may show either. The
  // match is exact.
  static const char* const quoted[] = {"ftString", "ftDateTime", "ftDate", "ftTime",
                                       "VARCHAR2", "DATETIME",   "DATE",   "TIME"};
  String quote;
  for (const char* q : quoted)
    if (type == q) quote = "'";
  String cond = pCondition->Caption();
  String low = edLowFieldValue->Text();
  if (cond == "BETWEEN") {
    String high = edHighFieldValue->Text();
    if (high.empty()) {
      MessageDlg("You MUST Enter Two Values", mtWarning, {mbOK});
      return;
    }
    edConstraint->SetText(alias + "." + field + " BETWEEN " + QuotedValue(low, quote) + " AND " +
                          QuotedValue(high, quote));
  } else if (cond == "IN") {
    if (lbInSet->Items()->Count() == 0) {
      MessageDlg("You MUST Enter Values for a Set", mtWarning, {mbOK});
      return;
    }
    String set;
    // Set values are quoted whatever the field's type: 10 and 20 for DEPTNO under alias A give
    // A.DEPTNO IN ('10','20').
    for (Integer i = 0; i < lbInSet->Items()->Count(); ++i)
      set += (i ? "," : "") + QuotedValue(lbInSet->Items()->Strings(i), "'");
    edConstraint->SetText(alias + "." + field + " IN (" + set + ")");
  } else {
    edConstraint->SetText(alias + "." + field + " " + cond + " " + QuotedValue(low, quote));
  }
}

// Lists the component classes the form is loaded from; a new kind of control on the form has to be
// added here.
void RegisterOraFldPropsClasses() {
  RegisterOutBarClasses();
  RegisterClasses({TfrmOraFldProps::StaticClass(), TLabel::StaticClass(), TEdit::StaticClass(),
                   TCheckBox::StaticClass(), TRadioGroup::StaticClass(), TPanel::StaticClass(),
                   TButton::StaticClass(), TListBox::StaticClass()});
}
