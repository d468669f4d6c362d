// TOracleDataSet: a master's key fields while its details hold rows, the
// test of a detail record against the master, and the design-time set-up of
// a detail from the foreign key between the two tables.
#include "oracle/OracleData.h"

#include "platform/Dialogs.h"
#include "platform/Forms.h"

namespace {

const char* const NotConnected = "Automatic Master/Detail configuration is only\r\npossible if the Session is connected.";
const char* const NoDetailTable =
    "Automatic Master/Detail configuraion is only\r\npossible if the Detail SQL text is set correctly.";
const char* const NoMasterTable =
    "Automatic Master/Detail configuration is only\r\npossible if the Master SQL text is set correctly.";
const char* const NoForeignKey =
    "Automatic Master/Detail configuration is only\r\npossible if a foreign key constraint exists\r\nbetween the Master "
    "and Detail table.";
const char* const SeveralForeignKeys =
    "Automatic Master/Detail configuration is only\r\npossible if just one foreign key constraint\r\nexists between the "
    "Master and Detail table.";
const char* const AddVariables =
    "Modify query to add variables to WHERE clause?\r\nNOTE: This will remove any existing WHERE clause and variables!";

// An exception while the updating table is looked up becomes an empty name, so the caller needs
// only one test for "no usable table".
String TableOf(TOracleDataSet* DataSet) {
  try {
    return DataSet->GetUpdatingTable();
  } catch (const Exception&) {
    return String();
  }
}

}  // namespace

// Passing false asks the master to work out its protection afresh from what its details hold now;
// it does not simply lock the keys.
void TOracleDataSet::TellMaster() {
  if (FMaster) FMaster->ProtectMasterKeys(false);
}

// Works in two passes: the first makes the key fields of every detail writable, the second locks
// them again for details that have rows or are inserting. With Unprotect only the first pass runs.
// The passes must stay separate because details can share a master field: in one loop, an empty
// second detail would unlock the key that a filled first detail had just locked.
void TOracleDataSet::ProtectMasterKeys(bool Unprotect) {
  if (ComponentState().Contains(csDesigning) || FDetails->Count() == 0 || !Active()) return;
  // A remote data module's clients handle their keys themselves.
  if (Owner() && Owner()->ClassType()->Parent &&
      UpperCase(Owner()->ClassType()->Parent->Name).find("REMOTEDATAMODULE") != String::npos)
    return;
  // The earlier value is put back on both the normal and the exception path, so a call made while
  // the flag is already set leaves it set.
  bool Saved = FAdjustingDetails;
  FAdjustingDetails = true;
  auto SetKeys = [&](TOracleDataSet* Detail, bool ReadOnly) {
    std::vector<TField*> Keys;
    GetFieldList(Keys, Detail->FMasterFields);
    for (TField* F : Keys) {
      TExtraFieldInfo* Info = ExtraFieldInfo(F->FieldNo());
      // A field marked read-only in its own right is skipped in both passes; otherwise the first
      // pass would make it writable.
      if (Info && Info->OrgReadOnly) continue;
      F->SetReadOnly(ReadOnly);
    }
  };
  try {
    for (Integer I = 0; I < FDetails->Count(); I++) SetKeys(static_cast<TOracleDataSet*>(FDetails->Items(I)), false);
    if (!Unprotect)
      for (Integer I = 0; I < FDetails->Count(); I++) {
        auto* D = static_cast<TOracleDataSet*>(FDetails->Items(I));
        // Also while the detail opens and fetches its first row.
        bool HasRows = D->FRecords && D->FRecords->VisibleCount() > 0;
        if (HasRows || D->State() == dsInsert) SetKeys(D, true);
      }
  } catch (...) {
    FAdjustingDetails = Saved;
    throw;
  }
  FAdjustingDetails = Saved;
}

// Compares the linked fields pairwise by position. Without an active master or a record there is
// nothing to contradict, so the answer is true.
bool TOracleDataSet::DetailMatchesMaster(TRecordBuffer Record) {
  if (FMaster == nullptr || !FMaster->Active() || Record == nullptr) return true;
  std::vector<TField*> MasterList, DetailList;
  FMaster->GetFieldList(MasterList, FMasterFields);
  GetFieldList(DetailList, FDetailFields);
  bool Result = true;
  OverRecord(Record, [&] {
    // Surplus names in the longer list are ignored, and the first mismatch ends the loop. Two
    // empty lists therefore count as a match.
    for (std::size_t I = 0; I < std::min(MasterList.size(), DetailList.size()) && Result; I++) {
      Variant M = MasterList[I]->Value(), D = DetailList[I]->Value();
      bool MNull = VarIsNull(M) || VarIsEmpty(M), DNull = VarIsNull(D) || VarIsEmpty(D);
      // Unlike in SQL, two nulls match: master (10, null) fits detail (10, null) but not (10, 5).
      // Only pairs with both values present reach VarCompareValue.
      if (MNull != DNull)
        Result = false;
      else if (!MNull)
        Result = VarCompareValue(M, D) == vrEqual;
    }
  });
  return Result;
}

void TOracleDataSet::ConfigureMasterDetail() {
  if (FMaster == nullptr) return;
  // One connected session is enough: the detail's own is preferred, then the master's. All
  // dictionary queries below run through the dataset chosen here.
  TOracleDataSet* Using = Session() && Session()->Connected() ? this : FMaster;
  if (Using->Session() == nullptr || !Using->Session()->Connected()) {
    OracleShowMessage(NotConnected);
    return;
  }
  // The old link is cleared before the lookups, so each early return from here on leaves both
  // field lists empty.
  SetDetailFields("");
  SetMasterFields("");
  String DetailTable = TableOf(this), MasterTable = TableOf(FMaster);
  if (DetailTable.empty()) {
    OracleShowMessage(NoDetailTable);
    return;
  }
  if (MasterTable.empty()) {
    OracleShowMessage(NoMasterTable);
    return;
  }
  String DetailOwner, DetailName, MasterOwner, MasterName;
  // The dictionary views are searched by owner and table name, so both names are resolved to that
  // pair first.
  Using->ResolveSynonym(DetailTable, DetailOwner, DetailName);
  Using->ResolveSynonym(MasterTable, MasterOwner, MasterName);
  TOracleQuery* Q = Using->AuxiliaryQuery(true);
  Q->Clear();
  Q->DeleteVariables();
  Q->SQL()->Clear();
  Q->SetReadBuffer(5);
  for (const char* Line : {"select fk.constraint_name fkname, pk.constraint_name pkname",
                           "  from sys.all_constraints fk, sys.all_constraints pk", " where fk.constraint_type = 'R'",
                           "   and fk.owner = :fk_owner and fk.table_name = :fk_table_name",
                           "   and pk.constraint_name = fk.r_constraint_name",
                           "   and pk.owner = :pk_owner and pk.table_name = :pk_table_name"})
    Q->SQL()->Add(Line);
  std::pair<const char*, String> Values[] = {
      {"fk_owner", DetailOwner}, {"fk_table_name", DetailName}, {"pk_owner", MasterOwner}, {"pk_table_name", MasterName}};
  for (auto& [Name, Value] : Values) {
    Q->DeclareVariable(Name, otString);
    Q->SetVariable(Name, Value);
  }
  Q->Execute();
  if (Q->Eof()) {
    OracleShowMessage(NoForeignKey);
    return;
  }
  // Both names must be copied before Next, which moves on to look for a second constraint.
  String ForeignKey = Q->FieldAsString(0), PrimaryKey = Q->FieldAsString(1);
  Q->Next();
  if (!Q->Eof()) {
    OracleShowMessage(SeveralForeignKeys);
    return;
  }
  UINT Flags = MB_YESNO | MB_ICONQUESTION;
  // The answer decides only whether the SQL is rewritten; the field lists are set either way.
  bool Modify = (Application ? Application->MessageBox(AddVariables, "Confirm", Flags)
                             : ::MessageBox(nullptr, AddVariables, "Confirm", Flags)) == IDYES;
  // The key columns in order, of one constraint.
  auto KeyColumns = [&](const String& Owner, const String& Constraint) {
    Q->Clear();
    Q->DeleteVariables();
    Q->SQL()->Clear();
    for (const char* Line : {"select column_name from sys.all_cons_columns",
                             " where owner = :owner and constraint_name = :constraint_name", " order by position"})
      Q->SQL()->Add(Line);
    Q->DeclareVariable("owner", otString);
    Q->SetVariable("owner", Owner);
    Q->DeclareVariable("constraint_name", otString);
    Q->SetVariable("constraint_name", Constraint);
    Q->Execute();
    std::vector<String> Columns;
    for (; !Q->Eof(); Q->Next()) Columns.push_back(Q->FieldAsString(0));
    return Columns;
  };
  String Details, ColumnList, Masters;
  // Columns ORDER_ID and LINE_NO give "ORDER_ID;LINE_NO" for the field list and "ORDER_ID,
  // LINE_NO" for the select below.
  for (const String& C : KeyColumns(DetailOwner, ForeignKey)) {
    Details += (Details.empty() ? "" : ";") + C;
    ColumnList += (ColumnList.empty() ? "" : ", ") + C;
  }
  for (const String& C : KeyColumns(MasterOwner, PrimaryKey)) Masters += (Masters.empty() ? "" : ";") + C;
  SetDetailFields(Details);
  SetMasterFields(Masters);
  if (!Modify) return;
  DeleteVariables();
  Q->Clear();
  // The statement is only described, to learn each key column's type for the variable declared
  // from it.
  Q->SQL()->SetText("select " + ColumnList + " from " + DetailTable);
  Q->DescribeOnly();
  String Clause;
  for (Integer I = 0; I < Q->FieldCount(); I++) {
    String Name = LowerCase(Q->FieldName(I));
    // Variables take the detail's column names in lower case, giving for example "order_id =
    // :order_id and line_no = :line_no".
    Clause += (I > 0 ? " and " : "") + Name + " = :" + Name;
    DeclareVariable(Name, Q->FieldType(I));
  }
  Clause = "where " + Clause + "\r\n";
  String Text = SQL()->Text();
  Integer Where = OracleSQL::FindSQLWord("WHERE", Text);
  Integer Order = OracleSQL::FindSQLWord("ORDER", Text);
  // Positions count from 1, with 0 for not found. Without ORDER the position becomes one past the
  // end, so the clause goes last.
  if (Order == 0) Order = Integer(Text.size()) + 1;
  // Everything from WHERE up to ORDER is replaced. In "select * from emp where x = 1 order by y"
  // WHERE is at 19 and ORDER at 31, so 12 characters from offset 18 go.
  if (Where > 0 && Where < Order) {
    Text.replace(std::size_t(Where - 1), std::size_t(Order - Where), Clause);
  } else {
    Text.insert(std::size_t(Order - 1), "\r\n" + Clause);
  }
  TStringList Lines;
  Lines.SetText(Text);
  SetSQL(&Lines);
}
