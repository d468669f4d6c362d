// TOracleDataSet as the source of a data provider: its metadata (keys,
// indexes, default order, parameters), the provider's transaction and the
// statements it generates, whose "?" placeholders become typed variables.
#include "oracle/OracleData.h"

#include <cctype>
#include <memory>
#include <vector>

namespace {

// Lets a data provider run statements and transactions through the dataset and read its keys,
// order and parameters. For a statement, the helpers name the column behind each "?",
// ExecuteProviderSQL takes that column's type from FRowQuery and binds a variable of that type,
// and PSExecuteStatement turns to the detail datasets when a column is unknown here.
// PSStartTransaction starts the change log that PSEndTransaction then drops or undoes.
// PSGetKeyFields and PSGetIndexDefs both build on TableKeys, which reads the table's constraints.
bool IsIdentChar(char C) {
  auto U = static_cast<unsigned char>(C);
  return std::isalnum(U) || U == '_' || U == '$' || U == '#' || U == '.' || U == '@' || U >= 128;
}

// The next "?" at or after From that stands outside quoted text; npos when none.
std::size_t NextPlaceholder(const String& SQL, std::size_t From) {
  // Holds the quote character that opened the current text, so the other kind inside it is plain
  // text. A doubled quote closes and reopens at once. Each call starts unquoted, so From must not
  // lie inside quoted text.
  char Quote = 0;
  for (std::size_t I = From; I < SQL.size(); I++) {
    char C = SQL[I];
    if (Quote) {
      if (C == Quote) Quote = 0;
    } else if (C == '\'' || C == '"') {
      Quote = C;
    } else if (C == '?') {
      return I;
    }
  }
  return String::npos;
}

// The column each placeholder stands for: from the column list of an
// INSERT, else the word each "?" is compared with.
std::vector<String> PlaceholderColumns(const String& SQL, Integer Count) {
  std::vector<String> Columns;
  if (UpperCase(SQL.substr(0, 6)) == "INSERT") {
    // Names are taken in list order: "INSERT INTO T (A, B) VALUES (?, ?)" gives A and B. Without a
    // parenthesis the names stay empty, and ExecuteProviderSQL then declines the statement.
    std::size_t At = SQL.find('(');
    At = At == String::npos ? SQL.size() : At + 1;
    for (Integer I = 0; I < Count; I++) {
      while (At < SQL.size() && !IsIdentChar(SQL[At])) At++;
      std::size_t Start = At;
      while (At < SQL.size() && IsIdentChar(SQL[At])) At++;
      Columns.push_back(SQL.substr(Start, At - Start));
    }
    return Columns;
  }
  std::size_t From = 0;
  for (Integer I = 0; I < Count; I++) {
    std::size_t At = NextPlaceholder(SQL, From);
    if (At == String::npos) {
      // An empty name keeps one entry per parameter and makes ExecuteProviderSQL return -1.
      Columns.emplace_back();
      continue;
    }
    From = At + 1;
    // Walks back over blanks and operators to the end of the word, then to its start. In "where NO
    // = ?" the "?" is at 11, End stops at 8 and Start at 6, which gives NO.
    std::size_t End = At;
    while (End > 0 && !IsIdentChar(SQL[End - 1])) End--;
    std::size_t Start = End;
    while (Start > 0 && IsIdentChar(SQL[Start - 1])) Start--;
    Columns.push_back(SQL.substr(Start, End - Start));
  }
  return Columns;
}

TFieldType ParamDataType(Integer ExternalType) {
  switch (ExternalType) {
    case otInteger: return ftInteger;
    case otFloat: return ftFloat;
    case otString: return ftString;
    case otLong: return ftMemo;
    case otDate: return ftDateTime;
    case otLongRaw: return ftBlob;
    case otCLOB: return ftMemo;
    case otBLOB:
    case otBFile: return ftBlob;
    default: return ftUnknown;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// The provider's transaction

void TOracleDataSet::PSStartTransaction() {
  StartForcedLogging();
  // PSEndTransaction does not turn this back on.
  CommitOnPost = false;
}

// The database goes first. If its commit throws, the change log is still there and can be undone.
void TOracleDataSet::PSEndTransaction(bool Commit) {
  if (Commit) {
    if (Session()) Session()->Commit();
    CommitChangeLog();
  } else {
    if (Session()) Session()->Rollback();
    CancelChangeLog();
  }
}

void TOracleDataSet::PSExecute() {
  Close();
  Open();
}

void TOracleDataSet::PSSetParams(TParams* Params) {
  if (Params == nullptr) return;
  for (Integer I = 0; I < Params->Count(); I++) SetVariable(Params->Items(I)->Name, Params->Items(I)->Value);
}

void TOracleDataSet::PSSetCommandText(const String& CommandText) {
  // Closed first, so that the new text is not opened on the way.
  Close();
  FQuery->SQL()->SetText(CommandText);
  FCachedTable.clear();
}

// ---------------------------------------------------------------------------
// Statements

Integer TOracleDataSet::PSExecuteStatement(const String& SQL, TParams* Params, TDataSet** ResultSet) {
  if (ResultSet) *ResultSet = nullptr;
  // -1 means that some column was not found, so the details are tried in turn until one knows them
  // all. Zero rows is a valid result and ends the search.
  Integer Rows = ExecuteProviderSQL(SQL, Params);
  for (Integer I = 0; Rows == -1 && I < FDetails->Count(); I++)
    Rows = static_cast<TOracleDataSet*>(FDetails->Items(I))->ExecuteProviderSQL(SQL, Params);
  if (Rows == -1) throw Exception("Unable to determine parameter types for SQL:\r\n" + SQL);
  return Rows;
}

Integer TOracleDataSet::ExecuteProviderSQL(const String& SQL, TParams* Params) {
  Integer Count = Params ? Params->Count() : 0;
  std::vector<String> Names = PlaceholderColumns(SQL, Count);
  std::vector<Integer> Columns;
  for (const String& Name : Names) {
    Integer Index = Name.empty() || FRowQuery->FieldCount() == 0 ? -1 : FRowQuery->FindFieldIndex(Name);
    // Leaves before anything is executed, so PSExecuteStatement can offer the same statement to
    // another dataset.
    if (Index < 0) return -1;
    Columns.push_back(Index);
  }
  struct TLOBParam {
    std::unique_ptr<TLOBLocator> Locator;
    TParam* Param;
  };
  // Must be declared before Forget: locals are destroyed in reverse order, so the query drops its
  // variables while the locators still exist.
  std::vector<TLOBParam> LOBs;
  TOracleQuery* Q = AuxiliaryQuery(true);
  Q->Clear();
  Q->DeleteVariables();
  // The locators die with this call: the query must not keep them.
  struct TForget {
    TOracleQuery* Q;
    ~TForget() { Q->DeleteVariables(); }
  } Forget{Q};
  String Text, Returning, Into;
  std::size_t Copied = 0;
  for (Integer I = 0; I < Count; I++) {
    TParam* Param = Params->Items(I);
    Integer Type = FRowQuery->FieldType(Columns[std::size_t(I)]);
    String Name = "V" + IntToStr(I);
    String Replacement;
    // A LOB is not bound as a value. The statement stores an empty one and returns its locator,
    // and the data is written through that after Execute.
    if (Type == otCLOB || Type == otBLOB) {
      if (Param->IsNull()) {
        Replacement = "null";
      } else {
        Replacement = Type == otCLOB ? "empty_clob()" : "empty_blob()";
        Returning += (Returning.empty() ? "" : ", ") + FRowQuery->FieldName(Columns[std::size_t(I)]);
        Into += (Into.empty() ? ":" : ", :") + Name;
        LOBs.push_back({std::make_unique<TLOBLocator>(Session(), Type), Param});
        Q->DeclareVariable(Name, Type);
        // The query gets the address of the locator itself, which stays the same when the vector
        // grows and moves its entries.
        Q->SetComplexVariable(Name, LOBs.back().Locator.get());
      }
    } else {
      Replacement = ":" + Name;
      Q->DeclareVariable(Name, Type);
      Q->SetVariable(Name, Param->Value);
    }
    std::size_t At = NextPlaceholder(SQL, Copied);
    if (At == String::npos) break;
    Text += SQL.substr(Copied, At - Copied) + Replacement;
    Copied = At + 1;
  }
  // With B a CLOB that is not null, "update T set A = ?, B = ? where C = ?" becomes "update T set
  // A = :V0, B = empty_clob() where C = :V2", followed by "returning B into :V1".
  Text += SQL.substr(Copied);
  if (!Returning.empty()) Text += "\r\nreturning " + Returning + " into " + Into;
  Q->SQL()->SetText(Text);
  Q->Execute();
  Integer Rows = Q->RowsProcessed();
  for (TLOBParam& L : LOBs) {
    String Data = L.Param->AsString();
    if (L.Locator->LOBType() == otCLOB) Data = Oracle::BoundText(Data, Session());
    // Nothing to write: the statement has already stored an empty LOB.
    if (Data.empty()) continue;
    L.Locator->Seek(0, soBeginning);
    L.Locator->WriteBuffer(Data.data(), Integer(Data.size()));
  }
  return Rows;
}

// ---------------------------------------------------------------------------
// Metadata

std::unique_ptr<TIndexDef> TOracleDataSet::PSGetDefaultOrder() {
  String Head, Keyword, Condition, Tail;
  OracleSQL::SplitWhereClause(SQL()->Text(), Head, Keyword, Condition, Tail);
  String T = UpperCase(OracleSQL::StripSQLComments(Tail));
  Integer Order = OracleSQL::FindSQLWord("ORDER", T);
  if (Order == 0) return nullptr;
  // FindSQLWord counts from 1 and gives 0 for no match. For "ORDER BY X" Order is 1, which leaves
  // " BY X"; there By is 2, which leaves " X".
  T = T.substr(std::size_t(Order - 1 + 5));
  Integer By = OracleSQL::FindSQLWord("BY", T);
  if (By == 0) return nullptr;
  T = T.substr(std::size_t(By - 1 + 2));
  auto Separator = [](char C) { return C == '\t' || C == '\n' || C == '\r' || C == ' ' || C == '"' || C == ','; };
  String Fields;
  std::size_t At = 0;
  while (At < T.size()) {
    while (At < T.size() && Separator(T[At])) At++;
    std::size_t Start = At;
    while (At < T.size() && !Separator(T[At])) At++;
    String Word = T.substr(Start, At - Start);
    if (Word.empty()) break;
    if (Word == "ASC") continue;
    if (Word == "FOR") break;
    String Column;
    bool Number = Word.find_first_not_of("0123456789") == String::npos;
    if (Number) {
      // Column numbers in ORDER BY count from 1, field indexes from 0. More than nine digits could
      // overflow an Integer, so they count as 0, which names no column.
      Integer N = Word.size() <= 9 ? StrToInt(Word) : 0;
      if (N >= 1 && N <= FRowQuery->FieldCount()) Column = FRowQuery->FieldName(N - 1);
    } else if (FRowQuery->FieldCount() > 0 && FRowQuery->FindFieldIndex(Word) >= 0) {
      Column = FRowQuery->FieldName(FRowQuery->FindFieldIndex(Word));
    }
    // A word that is neither a selected column nor a valid number, such as an expression, drops
    // the whole order rather than reporting part of it.
    if (Column.empty()) {
      Fields.clear();
      break;
    }
    Fields += (Fields.empty() ? "" : ";") + Column;
  }
  if (Fields.empty()) return nullptr;
  auto Def = std::make_unique<TIndexDef>(nullptr);
  Def->Fields = Fields;
  return Def;
}

// The dataset owns the list and refills it on each call, so a pointer from an earlier call sees
// the new contents.
TParams* TOracleDataSet::PSGetParams() {
  if (FParams == nullptr) FParams = std::make_unique<TParams>();
  FParams->Clear();
  for (Integer I = 0; I < FQuery->VariableCount(); I++) {
    String Name = FQuery->VariableName(I);
    if (!Name.empty() && Name[0] == ':') Name.erase(0, 1);
    if (Name.size() > 30) Name.resize(30);
    TParam* Param = FParams->CreateParam(ParamDataType(FQuery->VariableType(I)), Name, ptInput);
    // Looked up under the variable's full name, since Name may have lost its colon or been cut to
    // 30 characters.
    Param->Value = FQuery->GetVariable(FQuery->VariableName(I));
  }
  return FParams.get();
}

std::vector<TOracleDataSet::TTableKey> TOracleDataSet::TableKeys() {
  std::vector<TTableKey> Keys;
  if (GetUpdatingTable().empty()) return Keys;
  TOracleTableInfo* Info = GetTableInfo();
  ReadConstraintColumns(Info, this);
  for (Integer I = 0; I < Info->Constraints->Count(); I++) {
    TOracleConstraintInfo* C = Info->Constraint(I);
    ReadConstraintInfo(C, this);
    if (!C->Found || (C->Kind != ckPrimaryKey && C->Kind != ckUnique)) continue;
    TTableKey Key;
    Key.Name = C->Name;
    Key.Primary = C->Kind == ckPrimaryKey;
    for (Integer K = 0; K < C->Columns->Count(); K++) {
      String Column = C->Columns->Strings(K);
      Key.Fields += (K > 0 ? ";" : "") + Column;
      // One column missing from the row query is enough to mark the whole key as not selected; its
      // name still goes into Fields.
      if (FRowQuery->FieldCount() == 0 || FRowQuery->FindFieldIndex(Column) < 0) Key.Selected = false;
    }
    Keys.push_back(Key);
  }
  return Keys;
}

// The inherited answer comes first, then UniqueFields, then the primary key, then the first unique
// key. If the chosen key is not fully selected the result is empty; no other key is tried.
String TOracleDataSet::PSGetKeyFields() {
  String Keys = TDataSet::PSGetKeyFields();
  if (!Keys.empty()) return Keys;
  if (!Trim(UniqueFields).empty()) return Trim(UniqueFields);
  std::vector<TTableKey> All = TableKeys();
  const TTableKey* Chosen = nullptr;
  for (const TTableKey& Key : All)
    if (Key.Primary) Chosen = &Key;
  if (Chosen == nullptr && !All.empty()) Chosen = &All.front();
  return Chosen && Chosen->Selected ? Chosen->Fields : String();
}

std::unique_ptr<TIndexDefs> TOracleDataSet::PSGetIndexDefs(TIndexOptions IndexTypes) {
  auto Defs = std::make_unique<TIndexDefs>();
  for (const TTableKey& Key : TableKeys()) {
    // A primary key is also unique, so ixUnique asks for both kinds, while ixPrimary alone brings
    // only the primary key.
    bool Wanted = IndexTypes.Contains(ixUnique) || (IndexTypes.Contains(ixPrimary) && Key.Primary);
    if (!Wanted || !Key.Selected) continue;
    TIndexOptions Options{ixUnique};
    if (Key.Primary) Options << ixPrimary;
    Defs->Add(Key.Name, Key.Fields, Options);
  }
  return Defs;
}
