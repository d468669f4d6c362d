#include "app/ufrmFilter.h"

#include "app/AppImages.h"
#include <algorithm>
#include <cctype>
#include <cmath>
#include <iterator>

#include "platform/Dialogs.h"
#include "platform/SysUtils.h"

TfrmFilter* frmFilter = nullptr;

IMPLEMENT_CLASS(TfrmFilter, p) {
  using T = TfrmFilter;
  p.Field("GroupBox1", &T::GroupBox1);
  p.Field("Label1", &T::Label1);
  p.Field("cbFldName", &T::cbFldName);
  p.Field("Label2", &T::Label2);
  p.Field("cbCondition", &T::cbCondition);
  p.Field("Label3", &T::Label3);
  p.Field("edValue", &T::edValue);
  p.Field("ToolBar1", &T::ToolBar1);
  p.Field("sBtnClear", &T::sBtnClear);
  p.Field("sBtnAdd", &T::sBtnAdd);
  p.Field("sBtnRemove", &T::sBtnRemove);
  p.Field("sBtnFilter", &T::sBtnFilter);
  p.Field("sgFilter", &T::sgFilter);
  p.Field("ImageList1", &T::ImageList1);
  p.Method("FormActivate", &T::FormActivate);
  p.Method("FormClose", &T::FormClose);
  p.Method("sBtnClearClick", &T::sBtnClearClick);
  p.Method("sBtnAddClick", &T::sBtnAddClick);
  p.Method("sBtnRemoveClick", &T::sBtnRemoveClick);
  p.Method("sBtnFilterClick", &T::sBtnFilterClick);
}

TfrmFilter::TfrmFilter(TComponent* Owner) : TForm(Owner) {
  RegisterFilterClasses();
  frmFilter = this;
  InitInheritedComponent(this, inherited::StaticClass());
  AddFilterImages(ImageList1);
}

TfrmFilter::~TfrmFilter() {
  SetFilterDataSet(nullptr);
  if (frmFilter == this) frmFilter = nullptr;
}

void TfrmFilter::SetFilterDataSet(TDataSet* Value) {
  if (FFilterDataSet == Value) return;
  if (FFilterDataSet) FFilterDataSet->RemoveFreeNotification(this);
  FFilterDataSet = Value;
  // A window closed while the dialog points at its rows leaves no dangling pointer.
  if (FFilterDataSet) FFilterDataSet->FreeNotification(this);
  if (Visible()) FillFieldNames();
}

void TfrmFilter::Notification(TComponent* AComponent, TOperation Operation) {
  TForm::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FFilterDataSet) FFilterDataSet = nullptr;
}

void TfrmFilter::FillFieldNames() {
  cbFldName->Items()->Clear();
  if (!FFilterDataSet) return;
  for (Integer I = 0; I < FFilterDataSet->FieldCount(); ++I)
    cbFldName->Items()->Add(FFilterDataSet->Fields()->Fields(I)->FieldName());
}

void TfrmFilter::FormActivate(TObject* Sender) {
  sgFilter->ColWidths[1] = sgFilter->Width() - sgFilter->ColWidths[0] - 24;
  FillFieldNames();
}

void TfrmFilter::FormClose(TObject* Sender, TCloseAction& Action) { SetFilterDataSet(nullptr); }

namespace {

// A name the filter parser reads as it stands, or one it needs in brackets.
bool PlainName(const String& Name) {
  if (Name.empty() || !(std::isalpha(Byte(Name[0])) || Name[0] == '_')) return false;
  for (char C : Name)
    if (!(std::isalnum(Byte(C)) || C == '_' || C == '$' || C == '#')) return false;
  return true;
}

// Text in filter quotes, an embedded quote doubled.
String Quoted(const String& Text) { return "'" + StringReplace(Text, "'", "''", rfReplaceAll) + "'"; }

bool NumberType(TFieldType Type) {
  switch (Type) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftAutoInc:
    case ftLargeint: return true;
    default: return false;
  }
}

bool DateType(TFieldType Type) { return Type == ftDate || Type == ftTime || Type == ftDateTime; }

// Whether the filter parser reads Text as a number as it stands: a sign, then
// digits, perhaps the decimal separator and more, perhaps "E", "-" and digits.
bool ParserNumber(const String& Text) {
  size_t I = Text.empty() || (Text[0] != '-' && Text[0] != '+') ? 0 : 1;
  auto Digits = [&] {
    const size_t From = I;
    while (I < Text.size() && std::isdigit(Byte(Text[I]))) ++I;
    return I > From;
  };
  if (!Digits()) return false;
  if (I < Text.size() && Text[I] == DecimalSeparator) {
    ++I;
    Digits();
  }
  if (I < Text.size() && (Text[I] == 'e' || Text[I] == 'E')) {
    ++I;
    if (I < Text.size() && Text[I] == '-') ++I;
    if (!Digits()) return false;
  }
  return I == Text.size();
}

// A number typed for a number field as the filter parser reads it; an
// EConvertError that says so for anything that is no number.
String NumberLiteral(TField* Field, const String& Value) {
  const String Text = Trim(Value);
  Extended Number = 0;
  if (!TryStrToFloat(Text, Number) || !std::isfinite(double(Number)))
    throw EConvertError("\"" + Value + "\" is not a number, and " + Field->FieldName() +
                        " holds numbers: type one such as 12 or -3" + String(1, DecimalSeparator) + "5.");
  return ParserNumber(Text) ? Text : FloatToStr(Number);
}

}  // namespace

String FilterRowText(TField* Field, const String& Typed, const String& Value) {
  // The condition box takes typing too: a condition of the list in any case
  // and with blanks around it is that condition; anything else is said.
  const String Condition = UpperCase(Trim(Typed));
  static const char* const Known[] = {"=", ">", ">=", "<", "<=", "<>", "LIKE", "NOT LIKE", "IS NULL", "IS NOT NULL"};
  if (std::none_of(std::begin(Known), std::end(Known), [&](const char* K) { return Condition == K; }))
    throw EConvertError("\"" + Typed + "\" is not a condition the filter knows: choose one of the list (=, >, >=, <, <=, "
                        "<>, LIKE, IS NULL, IS NOT NULL).");
  const String Name = PlainName(Field->FieldName()) ? Field->FieldName() : "[" + Field->FieldName() + "]";
  const TFieldType Type = Field->DataType();
  const bool Number = NumberType(Type), IsDate = DateType(Type);
  // A number or a date compared with text is compared as its text: empty when
  // there is none, and a LIKE finds the beginning of the text the grid shows.
  const String Text = Number || IsDate ? "STRING(" + Name + ")" : Name;
  if (Condition == "IS NULL") return Text + "  = '' ";
  if (Condition == "IS NOT NULL") return Text + "  <> '' ";
  if (Value.empty()) return "";
  if (Condition == "LIKE") return Text + "  =  " + Quoted(Value + "*") + " ";
  if (Condition == "NOT LIKE") return Text + "  <>  " + Quoted(Value + "*") + " ";
  if (Number) return Name + Condition + NumberLiteral(Field, Value) + " ";
  if (!IsDate) return Name + Condition + Quoted(Value) + " ";
  TDateTime When = 0;
  if (!TryStrToDateTime(Trim(Value), When))
    throw EConvertError("\"" + Value + "\" is not a date, and " + Field->FieldName() + " holds dates: type one such as " +
                        DateToStr(Date()) + ".");
  return Name + Condition + Quoted(Trim(Value)) + " ";
}

void TfrmFilter::sBtnAddClick(TObject* Sender) {
  if (!FFilterDataSet) return;
  const String F = cbFldName->GetText(), C = cbCondition->GetText(), V = edValue->GetText();
  const Integer R = sgFilter->RowCount() - 1;
  if (!F.empty() && !C.empty())
    if (TField* Field = FFilterDataSet->FindField(F)) {
      String Text;
      try {
        Text = FilterRowText(Field, C, V);
      } catch (const EConvertError& E) {
        // A value the field cannot hold is said at once, and stays to be put right.
        MessageDlg(E.Message(), mtError, TMsgDlgButtons{mbOK}, 0);
        if (edValue->CanFocus()) edValue->SetFocus();
        return;
      }
      if (!Text.empty()) {
        sgFilter->Cells[0][R] = R > 0 ? "AND" : "";
        sgFilter->Cells[1][R] = Text;
        sgFilter->SetRowCount(R + 2);
      }
    }
  cbFldName->SetItemIndex(-1);
  cbFldName->SetText("");
  cbCondition->SetItemIndex(-1);
  cbCondition->SetText("");
  edValue->SetText("");
}

void TfrmFilter::sBtnFilterClick(TObject* Sender) {
  if (!FFilterDataSet) return;
  String S;
  for (Integer R = 0; R < sgFilter->RowCount() - 1; ++R)
    S += R == 0 ? " (" + String(sgFilter->Cells[1][R]) + ") "
                : String(sgFilter->Cells[0][R]) + " (" + String(sgFilter->Cells[1][R]) + ") ";
  FFilterDataSet->SetFiltered(false);
  FFilterDataSet->SetFilter(S);
  FFilterDataSet->SetFiltered(true);
}

void TfrmFilter::sBtnRemoveClick(TObject* Sender) {
  const Integer Last = sgFilter->RowCount() - 1;
  for (Integer R = sgFilter->Row(); R < Last; ++R) {
    sgFilter->Cells[0][R] = R > 0 ? "AND" : "";
    sgFilter->Cells[1][R] = sgFilter->Cells[1][R + 1];
  }
  // The row that leaves the filter range is the new entry row: empty, and
  // there is always one.
  sgFilter->Cells[0][Last] = "";
  sgFilter->Cells[1][Last] = "";
  if (Last > 0) sgFilter->SetRowCount(Last);
  sgFilter->Cells[0][0] = "";
  const Integer NewLast = sgFilter->RowCount() - 1;
  sgFilter->Cells[0][NewLast] = "";
  sgFilter->Cells[1][NewLast] = "";
}

void TfrmFilter::sBtnClearClick(TObject* Sender) {
  cbFldName->SetItemIndex(-1);
  cbFldName->SetText("");
  cbCondition->SetItemIndex(-1);
  cbCondition->SetText("");
  edValue->SetText("");
  for (Integer R = 0; R < sgFilter->RowCount(); ++R) {
    sgFilter->Cells[0][R] = "";
    sgFilter->Cells[1][R] = "";
  }
  sgFilter->SetRowCount(1);
  if (FFilterDataSet) {
    FFilterDataSet->SetFilter("");
    FFilterDataSet->SetFiltered(false);
  }
}

void RegisterFilterClasses() {
  RegisterClasses({TfrmFilter::StaticClass(), TGroupBox::StaticClass(), TLabel::StaticClass(),
                   TComboBox::StaticClass(), TEdit::StaticClass(), TToolBar::StaticClass(),
                   TToolButton::StaticClass(), TStringGrid::StaticClass(), TImageList::StaticClass()});
}
