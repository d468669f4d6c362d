// TOracleDataSet: the updating table's definition from the data dictionary,
// its column defaults for new records, and its constraints checked on the
// client, so that a violation shows at the field or record that causes it.
#include "oracle/OracleData.h"

#include <cmath>
#include <memory>

IMPLEMENT_CLASS(TOracleColumnInfo, p) {}
IMPLEMENT_CLASS(TOracleConstraintInfo, p) {}
IMPLEMENT_CLASS(TOracleTableInfo, p) {}

// Both lists exist from construction on, so the readers and checks below use Columns and
// RefColumns without testing for null.
TOracleConstraintInfo::TOracleConstraintInfo(TCollection* Collection)
    : TCollectionItem(Collection), Columns(std::make_unique<TStringList>()), RefColumns(std::make_unique<TStringList>()) {}

namespace {

// The queries passed here are reused for one statement after another. Without this, variables
// declared for the last statement would still be there for the next. Values still needed from the
// previous result must be copied out before the call.
void ResetQuery(TOracleQuery* Q) {
  Q->Clear();
  Q->DeleteVariables();
  Q->SQL()->Clear();
}

void AddLines(TOracleQuery* Q, std::initializer_list<const char*> Lines) {
  for (const char* L : Lines) Q->SQL()->Add(L);
}

void DeclareString(TOracleQuery* Q, const String& Name, const String& Value) {
  Q->DeclareVariable(Name, otString);
  Q->SetVariable(Name, Value);
}

// Besides letters and digits this accepts the dot, the at sign, the double quote and bytes from
// 128 up. A column name next to one of these is part of a longer or qualified name, so SAL is not
// matched inside BASE_SAL or E.SAL.
bool IsConditionIdentChar(unsigned char C) {
  return std::isalnum(C) || C == '_' || C == '$' || C == '#' || C == '.' || C == '@' || C == '"' || C >= 128;
}

// Looks for a name in a semicolon-separated list, ignoring case and blanks around the entries:
// "Id; name" holds "NAME". For the last entry End becomes the list's size, so Pos ends one past it
// and the loop stops.
bool ListHas(const String& List, const String& Name) {
  std::size_t Pos = 0;
  while (Pos <= List.size()) {
    std::size_t End = List.find(';', Pos);
    if (End == String::npos) End = List.size();
    if (AnsiSameText(Trim(List.substr(Pos, End - Pos)), Name)) return true;
    Pos = End + 1;
  }
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// Dictionary reads

TOracleTableInfo* TOracleDataSet::GetTableInfo() {
  if (Session() == nullptr) throw Exception("Session undefined");
  String Text = GetUpdatingTable();
  // The descriptions belong to the session and are keyed by the table text, so datasets on one
  // session that update the same table share columns, defaults and constraints, and each part is
  // read once.
  TCollection* Infos = Session()->TableInfos(TOracleTableInfo::StaticClass());
  for (Integer I = 0; I < Infos->Count(); I++) {
    auto* Info = static_cast<TOracleTableInfo*>(Infos->Items(I));
    if (AnsiSameText(Info->TableText, Text)) return Info;
  }
  String Owner, Table;
  // The name is resolved before the entry is added. If resolving raises, no entry without owner
  // and table stays behind to be found by the next call.
  ResolveSynonym(Text, Owner, Table);
  auto* Info = Infos->AddItem<TOracleTableInfo>();
  Info->TableText = Text;
  Info->Owner = Owner;
  Info->Table = Table;
  Info->Query = std::make_unique<TOracleQuery>(nullptr);
  Info->Query->SetSession(Session());
  return Info;
}

// Reads only the names and columns of the table's constraints, with one query for the whole table.
// Type, condition and referenced key follow in ReadConstraintInfo, when a constraint is first
// checked.
void ReadConstraintColumns(TOracleTableInfo* TableInfo, TOracleDataSet* DataSet) {
  (void)DataSet;
  if (TableInfo->Constraints) return;
  auto Constraints = std::make_unique<TCollection>(TOracleConstraintInfo::StaticClass());
  TOracleQuery* Q = TableInfo->Query.get();
  ResetQuery(Q);
  Q->SetDebug(false);
  Q->SQL()->Add("select constraint_name, column_name from sys.all_cons_columns");
  Q->SQL()->Add("where owner = :owner and table_name = :table_name");
  // The bridge's dictionary names no constraint like this; a server's generated names are never checked.
  if (!Q->Session()->ODBCMode()) Q->SQL()->Add("and constraint_name not like 'SYS_C%'");
  // The loop below starts a new constraint whenever the name changes, so rows of one constraint
  // must arrive together.
  Q->SQL()->Add("order by constraint_name");
  DeclareString(Q, "owner", TableInfo->Owner);
  DeclareString(Q, "table_name", TableInfo->Table);
  Q->Execute();
  TOracleConstraintInfo* Current = nullptr;
  for (; !Q->Eof(); Q->Next()) {
    String Name = Q->FieldAsString(0);
    if (Current == nullptr || Current->Name != Name) {
      Current = Constraints->AddItem<TOracleConstraintInfo>();
      Current->TableInfo = TableInfo;
      Current->Name = Name;
    }
    Current->Columns->Add(Q->FieldAsString(1));
  }
  // The collection is handed over only when complete. If the query raises, Constraints stays null
  // and the next call reads again instead of working with half a list.
  TableInfo->Constraints = std::move(Constraints);
}

// Turns the column names of a check condition into bind variables, so that CheckConstraint can
// test it against the values being edited. With the column SAL, the condition "SAL" > 0 and COMM <
// SAL becomes :SAL > 0 and COMM < :SAL.
String MarkCheckCondition(const String& Condition, TStrings* Columns) {
  String Text = Condition;
  for (Integer C = 0; C < Columns->Count(); C++) {
    String Name = UpperCase(Columns->Strings(C));
    // An empty name would be found wherever the search stands, From would not advance, and the
    // loop would never end.
    if (Name.empty()) continue;
    std::size_t From = 0;
    for (;;) {
      // The search runs on an upper-case copy, while the replacements go into Text itself, which
      // keeps its own case. The copy is made anew on each pass because the text changes in
      // between.
      std::size_t At = UpperCase(Text).find(Name, From);
      if (At == String::npos) break;
      std::size_t End = At + Name.size();
      unsigned char Before = At > 0 ? static_cast<unsigned char>(Text[At - 1]) : ' ';
      unsigned char After = End < Text.size() ? static_cast<unsigned char>(Text[End]) : ' ';
      if (Before == '"' && After == '"') {
        // "NAME" becomes :NAME
        Text.erase(End, 1);
        Text[At - 1] = ':';
        // The opening quote became the colon and the closing one is gone, so the name still ends
        // at End. In the next branch the inserted colon moves the end by one.
        From = End;
      } else if (!IsConditionIdentChar(Before) && !IsConditionIdentChar(After) && Before != ':') {
        Text.insert(At, ":");
        From = End + 1;
      } else {
        From = End;
      }
    }
  }
  return Text;
}

// Completes one constraint on first use. Read says that the dictionary was asked, Found that it
// had a usable answer; CheckConstraint passes over a constraint that was read but not found.
void ReadConstraintInfo(TOracleConstraintInfo* Constraint, TOracleDataSet* DataSet) {
  if (Constraint->Read) return;
  TOracleQuery* Q = DataSet->AuxiliaryQuery(true);
  ResetQuery(Q);
  AddLines(Q, {"select constraint_type, r_constraint_name, r_owner, search_condition", "  from sys.all_constraints",
               " where constraint_name = :constraint_name and owner = :owner"});
  bool Bridged = DataSet->Session()->ODBCMode();
  // A disabled constraint gives no row and so is never checked on the client. In bridged mode the
  // query leaves out check constraints instead.
  Q->SQL()->Add(Bridged ? "   and constraint_type != 'C'" : "   and status = 'ENABLED'");
  DeclareString(Q, "constraint_name", Constraint->Name);
  DeclareString(Q, "owner", Constraint->TableInfo->Owner);
  Q->Execute();
  if (Q->Eof()) {
    Constraint->Read = true;
    return;
  }
  // The values are copied out first, because a foreign key resets this same query to read the
  // referenced columns.
  String Type = Q->FieldAsString(0);
  String RefName = Q->FieldAsString(1);
  String RefOwner = Q->FieldAsString(2);
  String Condition = Q->FieldAsString(3);
  Constraint->Kind = Type == "P" ? ckPrimaryKey : Type == "U" ? ckUnique : Type == "R" ? ckForeignKey : Type == "C" ? ckCheck : ckUnknown;
  if (Constraint->Kind == ckCheck) Constraint->SearchCondition = MarkCheckCondition(Condition, Constraint->Columns.get());
  if (Constraint->Kind == ckForeignKey) {
    Constraint->RefOwner = RefOwner;
    ResetQuery(Q);
    AddLines(Q, {"select table_name, column_name from sys.all_cons_columns",
                 " where owner = :owner and constraint_name = :constraint_name"});
    DeclareString(Q, "owner", RefOwner);
    DeclareString(Q, "constraint_name", RefName);
    Q->Execute();
    for (; !Q->Eof(); Q->Next()) {
      Constraint->RefTable = Q->FieldAsString(0);
      Constraint->RefColumns->Add(Q->FieldAsString(1));
    }
  }
  Constraint->Found = true;
  Constraint->Read = true;
}

// Describes the table's columns once. Their types are needed later to declare variables for
// defaults and for stored columns that the dataset does not select.
void ReadColumns(TOracleTableInfo* TableInfo) {
  if (TableInfo->Columns) return;
  auto Columns = std::make_unique<TCollection>(TOracleColumnInfo::StaticClass());
  TOracleQuery* Q = TableInfo->Query.get();
  ResetQuery(Q);
  Q->SetDebug(false);
  Q->SQL()->Add("select * from " + TableInfo->TableText);
  Q->DescribeOnly();
  for (Integer I = 0; I < Q->FieldCount(); I++) {
    auto* C = Columns->AddItem<TOracleColumnInfo>();
    C->Name = Q->FieldName(I);
    C->ExternalType = Q->FieldType(I);
    C->Precision = Q->FieldPrecision(I);
    C->Scale = Q->FieldScale(I);
  }
  TableInfo->Columns = std::move(Columns);
}

TOracleColumnInfo* FindColumnInfo(TOracleTableInfo* TableInfo, const String& Name) {
  ReadColumns(TableInfo);
  for (Integer I = 0; I < TableInfo->Columns->Count(); I++)
    if (AnsiSameText(TableInfo->Column(I)->Name, Name)) return TableInfo->Column(I);
  return nullptr;
}

// Attaches the default expressions from the dictionary to the column descriptions. NoDefaults lets
// ApplyDefaultValues return at once for a table without defaults.
void ReadDefaultValues(TOracleTableInfo* TableInfo) {
  if (TableInfo->DefaultsRead) return;
  // The columns must be read before the query below runs. FindColumnInfo would otherwise call
  // ReadColumns inside the loop, which resets this same query and loses the rows being read.
  ReadColumns(TableInfo);
  TOracleQuery* Q = TableInfo->Query.get();
  ResetQuery(Q);
  Q->SetDebug(false);
  AddLines(Q, {"select column_name, data_default from sys.all_tab_columns",
               "where owner = :owner and table_name = :table_name", "and data_default is not null"});
  DeclareString(Q, "owner", TableInfo->Owner);
  DeclareString(Q, "table_name", TableInfo->Table);
  Q->Execute();
  bool Any = false;
  for (; !Q->Eof(); Q->Next()) {
    Any = true;
    if (TOracleColumnInfo* C = FindColumnInfo(TableInfo, Q->FieldAsString(0)))
      C->DefaultExpression = TrimRight(Q->FieldAsString(1));
  }
  TableInfo->NoDefaults = !Any;
  TableInfo->DefaultsRead = true;
}

// Lets the server evaluate the default expressions, all in one anonymous block, and puts the
// results into the new record. Defaults 'A' for STATUS and SYSDATE for CREATED give begin :STATUS
// := 'A'; :CREATED := SYSDATE; end;
void ApplyDefaultValues(TOracleTableInfo* TableInfo, TOracleDataSet* DataSet) {
  ReadDefaultValues(TableInfo);
  if (TableInfo->NoDefaults) return;
  // Large objects and LONGs have no value a block could hand back.
  auto Evaluable = [](TOracleColumnInfo* C) {
    return !C->DefaultExpression.empty() && !IsComplexType(C->ExternalType) && C->ExternalType != otLong &&
           C->ExternalType != otLongRaw;
  };
  // Without DynamicDefaults the values of the first evaluation are kept in the shared table info
  // and reused, so a SYSDATE default would repeat its first time. With it, the block runs for each
  // new record.
  if (DataSet->OracleDictionary()->DynamicDefaults || !TableInfo->DefaultsEvaluated) {
    TOracleQuery* Q = TableInfo->Query.get();
    ResetQuery(Q);
    Q->SetDebug(DataSet->Debug());
    Q->SQL()->Add("begin");
    for (Integer I = 0; I < TableInfo->Columns->Count(); I++) {
      TOracleColumnInfo* C = TableInfo->Column(I);
      if (!Evaluable(C)) continue;
      Q->SQL()->Add("  :" + C->Name + " := " + C->DefaultExpression + ";");
      Q->DeclareVariable(C->Name, C->ExternalType);
    }
    Q->SQL()->Add("end;");
    Q->Execute();
    for (Integer I = 0; I < TableInfo->Columns->Count(); I++) {
      TOracleColumnInfo* C = TableInfo->Column(I);
      // The same test as in the loop that declared the variables, so only variables that exist are
      // read.
      if (Evaluable(C)) C->DefaultValue = Q->GetVariable(C->Name);
    }
    TableInfo->DefaultsEvaluated = true;
  }
  for (Integer I = 0; I < TableInfo->Columns->Count(); I++) {
    TOracleColumnInfo* C = TableInfo->Column(I);
    if (!Evaluable(C)) continue;
    // A default for a column the dataset does not select is dropped here; the column is then left
    // out of the record.
    if (TField* F = DataSet->FindField(C->Name)) F->SetValue(C->DefaultValue);
  }
}

// ---------------------------------------------------------------------------
// Constraints

bool IsFieldEmpty(TField* Field) {
  // Oracle stores an empty string as NULL, so an empty text field counts as NULL in the checks
  // too.
  if (Field->IsNull()) return true;
  return (Field->DataType() == ftString || Field->DataType() == ftFixedChar) && Field->AsString().empty();
}

// Compares relative to A, because a double loses digits in proportion to its size: 1000 and
// 1000.00000005 are the same, 1000 and 1000.000001 are not. A zero A cannot be divided by, so
// there the difference itself is compared.
bool SameFloat(double A, double B) {
  if (A == 0) return std::fabs(B) <= 1e-10;
  return std::fabs(B - A) / std::fabs(A) <= 1e-10;
}

// Tells when a constraint is to be checked. With exactly one editable field it returns that
// field's name, with several "*", with none an empty string. CheckConstraints uses the name to
// check a single-field constraint at its field and the others when the record is posted.
String ConstraintEditField(TOracleConstraintInfo* Constraint, TOracleDataSet* DataSet) {
  String Result;
  for (Integer I = 0; I < Constraint->Columns->Count(); I++) {
    TField* F = DataSet->FindField(Constraint->Columns->Strings(I));
    if (F == nullptr || F->FieldKind() != fkData || F->ReadOnly()) continue;
    if (!Result.empty()) return "*";
    Result = F->FieldName();
  }
  return Result;
}

// With a field, checks the constraints that this field alone can be edited to satisfy; with null,
// checks the remaining ones for the whole record. EnforceConstraints must be on and an updating
// table known, otherwise nothing happens.
void CheckConstraints(TOracleDataSet* DataSet, TField* Field) {
  if (!DataSet->OracleDictionary()->EnforceConstraints || DataSet->GetUpdatingTable().empty()) return;
  TSequenceField* Sequence = DataSet->SequenceField();
  auto IsSequenceField = [&](const String& Name) { return Sequence->Active() && Sequence->IsField(Name); };
  if (Field) {
    // Values that come from the master record or a sequence are not the user's to correct at the
    // field, and an empty field is not tested here either.
    if (Field->FieldKind() != fkData || ListHas(DataSet->DetailFields(), Field->FieldName()) ||
        IsSequenceField(Field->FieldName()) || IsFieldEmpty(Field))
      return;
  }
  TOracleTableInfo* Info = DataSet->GetTableInfo();
  ReadConstraintColumns(Info, DataSet);
  TStrings* Disabled = DataSet->OracleDictionary()->DisabledConstraints();
  for (Integer K = 0; K < Info->Constraints->Count(); K++) {
    TOracleConstraintInfo* C = Info->Constraint(K);
    if (Disabled->IndexOf(C->Name) >= 0) continue;
    String EditField = ConstraintEditField(C, DataSet);
    if (Field) {
      if (EditField == Field->FieldName()) CheckConstraint(C, DataSet);
      continue;
    }
    bool Allowed = true, Due = false;
    TField* First = nullptr;
    for (Integer I = 0; I < C->Columns->Count() && Allowed; I++) {
      TField* F = DataSet->FindField(C->Columns->Strings(I));
      if (F == nullptr) continue;
      // One such field rules out the whole constraint: a server-side sequence has not supplied its
      // number yet, a calculated field has no column to compare, and a constraint with one
      // editable field belongs to the field call above.
      if ((Sequence->Active() && Sequence->IsServerField(F->FieldName()) && IsFieldEmpty(F)) ||
          F->FieldKind() != fkData || EditField == F->FieldName()) {
        Allowed = false;
        break;
      }
      bool Changed = DataSet->State() == dsInsert ? !IsFieldEmpty(F) : !VarSameValue(F->NewValue(), F->Value());
      // Fields filled by the master or a sequence do not make a constraint due by themselves.
      // First is set together with Due, so it is not null when the handler below uses it.
      if (Changed && !ListHas(DataSet->DetailFields(), F->FieldName()) && !IsSequenceField(F->FieldName())) {
        Due = true;
        if (First == nullptr) First = F;
      }
    }
    if (!Allowed || !Due) continue;
    try {
      CheckConstraint(C, DataSet);
    } catch (...) {
      // The focus goes to the first changed field of the constraint before the error continues to
      // the caller.
      First->FocusControl();
      throw;
    }
  }
}

// Asks the server whether the record would break the constraint and raises the error the server
// itself would give. Code holds the Oracle error number: 1 for a duplicate key, 2291 for a missing
// parent, 2290 for a failed check. Zero means passed.
void CheckConstraint(TOracleConstraintInfo* Constraint, TOracleDataSet* DataSet) {
  ReadConstraintInfo(Constraint, DataSet);
  if (!Constraint->Found) return;
  TOracleTableInfo* Info = Constraint->TableInfo;
  TOracleSession* Session = DataSet->Session();
  String Table = DataSet->GetUpdatingTable();
  bool Inserted = DataSet->UpdateStatus() == usInserted;
  TOracleQuery* Q = DataSet->AuxiliaryQuery();
  ResetQuery(Q);
  bool UsesRowId = false;
  auto Bind = [&](TField* F, const String& Name) {
    if (Q->VariableIndex(Name) >= 0) return;
    Q->DeclareVariable(Name, DataSet->OracleFieldType(F));
    Q->SetVariable(Name, F->Value());
  };
  // The SQL lines of one key column: its value bound, NULL, or the stored row's.
  auto KeyCondition = [&](const String& Column, const String& Compared, bool& Bound) -> String {
    TField* F = DataSet->FindField(Column);
    if (F == nullptr) {
      // A new record has no stored row to take the value from. The empty line makes the caller
      // give up the check and leave it to the server.
      if (Inserted) return String();
      UsesRowId = true;
      return Compared + " = (select " + Column + " from " + Table + " where rowid = :zor__rowid)";
    }
    // A null column adds a comparison but does not set Bound, so a key made only of nulls ends
    // without a query.
    if (IsFieldEmpty(F)) return Compared + " is null";
    Bind(F, Column);
    Bound = true;
    return Compared + " = :" + Column;
  };
  Integer Code = 0;
  switch (Constraint->Kind) {
    case ckPrimaryKey:
    case ckUnique:
    case ckForeignKey: {
      bool Foreign = Constraint->Kind == ckForeignKey;
      String Text = "select 'x' from " + (Foreign ? Constraint->RefOwner + "." + Constraint->RefTable : Table) + "\r\n";
      // The record's own stored row must be left out. Otherwise an edit that keeps the key would
      // find itself and be reported as a duplicate.
      if (!Foreign && !Inserted) {
        UsesRowId = true;
        Text += "where rowid <> :zor__rowid\r\nand ";
      } else {
        Text += "where ";
      }
      bool Bound = false;
      for (Integer I = 0; I < Constraint->Columns->Count(); I++) {
        String Column = Constraint->Columns->Strings(I);
        String Compared = Column;
        if (Foreign) {
          if (I >= Constraint->RefColumns->Count()) break;
          Compared = Constraint->RefColumns->Strings(I);
        }
        String Line = KeyCondition(Column, Compared, Bound);
        // A new record without the column cannot be compared.
        if (Line.empty()) return;
        Text += (I > 0 ? "\r\nand " : "") + Line;
      }
      // Keys that are entirely NULL (or only the stored row's) do not collide.
      if (!Bound) return;
      Q->SQL()->SetText(Text);
      if (UsesRowId) DeclareString(Q, "zor__rowid", DataSet->RowId());
      Q->Execute();
      // The two tests are opposites. A foreign key on DEPTNO runs select 'x' from SCOTT.DEPT where
      // DEPTNO = :DEPTNO and fails when no row comes back; a primary or unique key fails when one
      // does.
      if (Foreign && Q->Eof()) Code = 2291;
      if (!Foreign && !Q->Eof()) Code = 1;
      break;
    }
    // Has the server evaluate the condition in an anonymous block. Columns in the dataset are
    // bound with their edited values; the others are first selected from the stored row into
    // variables of the same names.
    case ckCheck: {
      std::vector<String> Stored;
      for (Integer I = 0; I < Constraint->Columns->Count(); I++) {
        String Column = Constraint->Columns->Strings(I);
        if (TField* F = DataSet->FindField(Column)) {
          Bind(F, Column);
          continue;
        }
        TOracleColumnInfo* Info2 = Inserted ? nullptr : FindColumnInfo(Info, Column);
        // The condition cannot be evaluated without a value for each column, so a new record that
        // lacks one is left for the server to judge.
        if (Info2 == nullptr) return;
        Q->DeclareVariable(Column, Info2->ExternalType);
        Stored.push_back(Column);
      }
      Q->SQL()->Add("begin");
      if (!Stored.empty()) {
        String Names, Targets;
        for (const String& Column : Stored) {
          Names += (Names.empty() ? "" : ", ") + Column;
          Targets += (Targets.empty() ? ":" : ", :") + Column;
        }
        Q->SQL()->Add("  select " + Names + " into " + Targets + " from " + Table + " where rowid = :zor__rowid;");
        UsesRowId = true;
      }
      // A condition that yields NULL makes "if not" NULL as well, and PL/SQL then takes the else
      // branch. That matches Oracle's rule that a check constraint rejects a row only when its
      // condition is false.
      Q->SQL()->Add("  if not (" + Constraint->SearchCondition + ") then");
      AddLines(Q, {"    :error := 2290;", "  else", "    :error := 0;", "  end if;"});
      // If the stored row cannot be read, the block reports no violation; the statement that
      // follows meets the real constraint anyway.
      if (!Stored.empty()) AddLines(Q, {"exception", "  when others then :error := 0;"});
      Q->SQL()->Add("end;");
      Q->DeclareVariable("error", otInteger);
      if (UsesRowId) DeclareString(Q, "zor__rowid", DataSet->RowId());
      Q->Execute();
      Variant Error = Q->GetVariable("error");
      Code = VarIsNull(Error) || VarIsEmpty(Error) ? 0 : static_cast<Integer>(Error);
      break;
    }
    default:
      return;
  }
  if (Code <= 0) return;
  Char Action = Inserted ? 'I' : 'U';
  String Message;
  if (Session->ODBCMode()) {
    Message = Session->ErrorMessage(30021) + (Code == 1 ? "[POL-3220] duplicate keys in unique/primary index"
                                                        : Code == 2291 ? "[POL-5143] integrity constraint violation" : "");
    Code = 30021;
  } else {
    Message = Session->ErrorMessage(Code);
    // The constraint's full name takes the place of what stands between the first parentheses, so
    // "constraint (x) violated" becomes "constraint (SCOTT.PK_EMP) violated". A message without a
    // pair in that order stays as it is.
    std::size_t Open = Message.find('('), Close = Message.find(')');
    if (Open != String::npos && Close != String::npos && Open < Close)
      Message.replace(Open + 1, Close - Open - 1, Info->Owner + "." + Constraint->Name);
  }
  throw EDatabaseError(DataSet->TranslateMessage(Action, Code, Message));
}
