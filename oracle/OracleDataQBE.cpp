// Query by example: the dataset shows one example record, and executing it
// rewrites the dataset's SQL with a condition per filled field.
#include "oracle/OracleData.h"

namespace {

// RestoreQBEQuery and QBEBaseText recognise a rewritten statement by comparing its last line with
// this text, so it must stay the last line and stand on a line of its own.
const char* const QBEMarker = "/* Modified for QBE */";

String Quoted(const String& Value) { return QuotedStr(Value); }

}  // namespace

// Builds a condition that ignores case but still gives the database plain column terms to work
// with. For 'smith' on NAME the result is (NAME like 'sm%' or NAME like 'Sm%' or NAME like 'sM%'
// or NAME like 'SM%') and upper(NAME) = upper('smith').
String QBECondition(const String& Value, const String& Column) {
  if (Value.empty()) return Format("%s = %s", {Column, Quoted(Value)});
  bool Wild = Value.find_first_of("%_") != String::npos;
  // For a character without case, such as a digit, both variants are equal, and the U1 != L1 tests
  // below then leave out the duplicate term.
  String L1 = AnsiLowerCase(Value.substr(0, 1)), U1 = AnsiUpperCase(Value.substr(0, 1));
  if (Value.size() == 1) {
    if (Wild) return Format("%s like %s", {Column, Quoted(Value)});
    if (U1 != L1) return Format("%s in (%s, %s)", {Column, Quoted(U1), Quoted(L1)});
    return Format("%s = %s", {Column, Quoted(Value)});
  }
  String L2 = AnsiLowerCase(Value.substr(1, 1)), U2 = AnsiUpperCase(Value.substr(1, 1));
  String Op = Wild ? "like" : "=";
  // Longer values: the first two letters in every case find the rows by an
  // index on the column, upper() on both sides decides.
  String Suffix;
  // With more than two characters the terms are a prefix search; with exactly two they hold the
  // whole value, so no upper() test is added and '7a' gives (C = '7a' or C = '7A').
  if (Value.size() > 2) {
    Suffix = "%";
    Op = "like";
  }
  auto Term = [&](const String& First, const String& Second) { return Quoted(First + Second + Suffix); };
  String Result = Format("(%s %s %s", {Column, Op, Term(L1, L2)});
  if (U1 != L1) Result += Format(" or %s %s %s", {Column, Op, Term(U1, L2)});
  if (U2 != L2) Result += Format(" or %s %s %s", {Column, Op, Term(L1, U2)});
  if (U1 != L1 && U2 != L2) Result += Format(" or %s %s %s", {Column, Op, Term(U1, U2)});
  Result += ")";
  if (Value.size() > 2) Result += Format(" and upper(%s) %s upper(%s)", {Column, Wild ? "like" : "=", Quoted(Value)});
  return Result;
}

// Refuse either throws or returns false, depending on RaiseError, so one list of conditions serves
// both a query by the caller and the hard check in EnterQBE.
bool TOracleDataSet::CanEnterQBE(bool RaiseError) {
  if (FQBEMode) return true;
  auto Refuse = [RaiseError](const char* Message) {
    if (RaiseError) throw Exception(Message);
    return false;
  };
  if (IsCursorDataSet()) return Refuse("QBE mode not supported for cursors");
  if (CachedUpdates && (FChangeLog->Count() > 0 || State() == dsEdit || State() == dsInsert))
    return Refuse("QBE mode not allowed with pending updates");
  if (MasterNotPositioned()) return Refuse("QBE mode not allowed without a master record");
  return true;
}

void TOracleDataSet::SetQBEMode(bool Value) {
  if (Value == FQBEMode) return;
  // A closed dataset has no rows to replace by an example record, so just the flag changes.
  if (!Active()) {
    FQBEMode = Value;
    return;
  }
  if (Value)
    EnterQBE();
  else
    LeaveQBE(true);
}

void TOracleDataSet::EnterQBE() {
  CanEnterQBE(true);
  CheckBrowseMode();
  ShowExampleRecord();
}

void TOracleDataSet::ShowExampleRecord() {
  // The flag goes up before the rows are dropped and Insert runs, so that whatever those calls
  // reach already sees QBE mode.
  FQBEMode = true;
  FRecords->ClearRecords();
  FCurrent = -1;
  Resync({});
  bool Designing = ComponentState().Contains(csDesigning);
  for (TField* F : *Fields()) {
    TExtraFieldInfo* Info = ExtraFieldInfo(F->FieldNo());
    if (Info == nullptr || Designing) continue;
    // QBEFlags[0] says whether the field accepts a condition. Required is switched off because an
    // example record may leave fields blank; LeaveQBE puts both properties back from the Org
    // values.
    F->SetReadOnly(!Info->QBEFlags[0]);
    F->SetRequired(false);
  }
  Insert();
  // Recalled values go in before the event, so a BeforeQBE handler finds them and can still change
  // them.
  if (FQBEDefinition->SaveQBEValues) RecallQBEValues();
  if (BeforeQBE) BeforeQBE(this);
}

void TOracleDataSet::RecallQBEValues() {
  for (TField* F : *Fields()) {
    TExtraFieldInfo* Info = ExtraFieldInfo(F->FieldNo());
    if (Info && Info->QBEFlags[0] && !VarIsNull(Info->QBEValue)) F->SetValue(Info->QBEValue);
  }
}

// With AskRequery the OnCancelQBE handler gets a say in the requery; ExecuteQBE passes false, so
// Requery stays true and the rewritten query is run.
void TOracleDataSet::LeaveQBE(bool AskRequery) {
  bool Requery = true;
  if (AskRequery && OnCancelQBE) OnCancelQBE(this, Requery);
  if (!ComponentState().Contains(csDesigning))
    for (TField* F : *Fields())
      if (TExtraFieldInfo* Info = ExtraFieldInfo(F->FieldNo())) {
        F->SetReadOnly(Info->OrgReadOnly);
        F->SetRequired(Info->OrgRequired);
      }
  Cancel();
  // Must be cleared before Refresh, because DoBeforeRefresh starts with CheckNotQBEMode.
  FQBEMode = false;
  FCountCached = false;
  DataEvent(deDataSetChange, 0);
  if (Requery) Refresh();
}

void TOracleDataSet::DoBeforeRefresh() {
  CheckNotQBEMode();
  TDataSet::DoBeforeRefresh();
}

// The order matters: UpdateRecord brings pending edits into the example record, AfterQBE may
// adjust them, the loop saves them in QBEValue, and BuildQBEQuery reads those saved values.
// LeaveQBE comes last because its Cancel discards the example record.
void TOracleDataSet::ExecuteQBE() {
  if (!FQBEMode) throw Exception("Operation only allowed in QBE mode");
  if (IsCursorDataSet()) throw Exception("QBE mode not supported for cursors");
  if (State() == dsInsert) UpdateRecord();
  if (AfterQBE) AfterQBE(this);
  for (TField* F : *Fields())
    if (TExtraFieldInfo* Info = ExtraFieldInfo(F->FieldNo()); Info && !F->IsBlob()) Info->QBEValue = F->Value();
  BuildQBEQuery();
  LeaveQBE(false);
}

// Works as a toggle: with a field filled it clears the searchable fields, and with none filled it
// brings back the values saved by the last ExecuteQBE.
void TOracleDataSet::ClearQBEValues() {
  if (!FQBEMode) throw Exception("Operation only allowed in QBE mode");
  bool Filled = false;
  for (TField* F : *Fields())
    if (TExtraFieldInfo* Info = ExtraFieldInfo(F->FieldNo()); Info && Info->QBEFlags[0] && !F->IsNull()) Filled = true;
  if (!Filled) {
    RecallQBEValues();
    return;
  }
  for (TField* F : *Fields())
    if (TExtraFieldInfo* Info = ExtraFieldInfo(F->FieldNo()); Info && Info->QBEFlags[0]) F->Clear();
}

void TOracleDataSet::RestoreQBEQuery() {
  // Counts down because deleting a variable shifts the ones behind it.
  for (Integer I = FQuery->VariableCount() - 1; I >= 0; I--)
    if (FQuery->VariableName(I).rfind(":ZOR__QBE", 0) == 0) FQuery->DeleteVariable(FQuery->VariableName(I));
  TStrings* Lines = FQuery->SQL();
  if (Lines->Count() > 0 && Lines->Strings(Lines->Count() - 1) == QBEMarker) Lines->SetText(FQBEBaseSQL);
}

// Joins one condition per filled field with "and", and gives an empty string when no field is
// filled. FromExample reads the live example record; otherwise the saved QBEValue is used. Values
// that are not strings become bind variables declared on Target.
String TOracleDataSet::QBEConditions(TOracleQuery* Target, bool FromExample) {
  String Result;
  for (Integer No = 1; No < FExtraFieldInfo->Count(); No++) {
    TExtraFieldInfo* Info = ExtraFieldInfo(No);
    if (Info == nullptr || Info->Field == nullptr) continue;
    TField* F = Info->Field;
    Variant Value = FromExample ? (F->IsBlob() ? Null() : F->Value()) : Info->QBEValue;
    if (VarIsNull(Value) || VarIsEmpty(Value)) continue;
    String Column = TrimRight(F->Origin());
    if (Column.empty()) Column = Trim(F->FieldName());
    String Condition;
    if (F->DataType() == ftString) {
      String Text = VarToStr(Value);
      if (FQBEDefinition->AllowFileWildCards)
        for (char& C : Text) C = C == '*' ? '%' : C == '?' ? '_' : C;
      // Turns 'AB' into 'AB%', and the added % in turn makes the code below choose like instead of
      // =.
      if (Info->QBEFlags[1] && (Text.empty() || Text.back() != '%')) Text += '%';
      if (Info->QBEFlags[2])
        Condition = QBECondition(Text, Column);
      else
        Condition = Column + (Text.find_first_of("%_") != String::npos ? " like " : " = ") + Quoted(Text);
    } else {
      bool DateType = F->DataType() == ftDate || F->DataType() == ftTime || F->DataType() == ftDateTime;
      String Name = Info->QBEVariable;
      // A date without a time part stands for the whole day: 45000 matches from 45000.0 up to, but
      // not including, 45001.0.
      if (DateType && Info->QBEFlags[3] && Frac(VarToDateTime(Value)) == 0) {
        Target->DeclareVariable(Name, otDate);
        Condition = Column + " >= :" + Name + " and " + Column + " < :" + Name + " + 1";
      } else {
        Target->DeclareVariable(Name, OracleFieldType(F));
        Condition = Column + " = :" + Name;
      }
      Target->SetVariable(Name, Value);
    }
    Result += (Result.empty() ? "" : "\r\nand ") + Condition;
  }
  return Result;
}

void TOracleDataSet::BuildQBEQuery() {
  // Going back to the base SQL first keeps the conditions of successive searches from piling up.
  RestoreQBEQuery();
  FQBEBaseSQL = FQuery->SQL()->Text();
  if (FQuery->FieldCount() == 0) FQuery->DescribeOnly();
  String Conditions = QBEConditions(FQuery, false);
  // Without conditions the base SQL stays in place, with no marker line.
  if (Conditions.empty()) return;
  String Head, Keyword, Existing, Tail;
  OracleSQL::SplitWhereClause(FQBEBaseSQL, Head, Keyword, Existing, Tail);
  // The parentheses keep an "or" in either part from changing the meaning: where A = 1 or B = 2
  // becomes where (A = 1 or B = 2) and (the new conditions).
  String Where = Existing.empty() ? Keyword + " " + Conditions
                                  : Keyword + " (" + Existing + ")\r\nand\r\n(" + Conditions + ")";
  FQuery->SQL()->SetText(Head + "\r\n" + Where + "\r\n" + Tail + "\r\n" + QBEMarker);
}

String TOracleDataSet::QBEBaseText() const {
  TStrings* Lines = FQuery->SQL();
  if (Lines->Count() > 0 && Lines->Strings(Lines->Count() - 1) == QBEMarker) return FQBEBaseSQL;
  return Lines->Text();
}
