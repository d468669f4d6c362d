// TOracleDataSet: the table's alias and owner, the key columns that find a
// row again, and the message a user sees for a failed change.
#include "oracle/OracleData.h"

#include <memory>

namespace {

// Works out how to reach one row of the dataset's table, and what text a user sees when a change
// fails. ReadKeyFieldsAtOpen fills FKeyFields through ReadKeyFields, which calls ResolveSynonym to
// get the real owner and table; FindRowIdByKey later turns those columns into a where clause.
// These lookups run on an auxiliary query and empty it with ResetQuery before declaring their own
// variables. TranslateMessage stands apart and needs only the error and, optionally, a message
// table.
bool IsAliasChar(unsigned char C) {
  return std::isalnum(C) || C == '_' || C == '$' || C == '#' || C == '"' || C == '.' || C == '@' || C >= 128;
}

bool IsBlank(char C) { return C == ' ' || C == '\t' || C == '\r' || C == '\n'; }

// An empty statement without variables.
void ResetQuery(TOracleQuery* Q) {
  Q->Clear();
  Q->DeleteVariables();
  Q->SQL()->Clear();
}

void DeclareString(TOracleQuery* Q, const String& Name, const String& Value) {
  Q->DeclareVariable(Name, otString);
  Q->SetVariable(Name, Value);
}

// Lets a text stand inside a quoted SQL literal: O'K becomes O''K.
String DoubledQuotes(const String& Text) {
  String Result;
  for (char C : Text) {
    Result += C;
    if (C == '\'') Result += C;
  }
  return Result;
}

}  // namespace

String TOracleDataSet::GetTableAlias() {
  String Table = GetUpdatingTable();
  String Text = OracleSQL::MaskNestedText(OracleSQL::StripSQLComments(FQuery->SQL()->Text()));
  // Line breaks, tabs and operators become blanks, so the search for " FROM " also matches a FROM
  // on a line of its own. Parentheses and commas survive because the steps below test for them.
  for (char& C : Text)
    if (!IsAliasChar(static_cast<unsigned char>(C)) && C != '\'' && C != '(' && C != ')' && C != ',') C = ' ';
  // The padding lets a word at either end of the text match a search that includes its surrounding
  // blanks.
  Text = " " + Text + " ";
  std::size_t P = Text.find(" FROM ");
  if (P == String::npos) return String();
  // P + 6 is the first character after " FROM ", so the one at I - 1 is a blank. The search for
  // the table starts there and can match a table directly after FROM.
  std::size_t I = P + 6;
  while (I < Text.size() && IsBlank(Text[I])) I++;
  if (I < Text.size() && Text[I] == '(') {
    std::size_t Close = Text.find(')', I);
    if (Close == String::npos) return String();
    I = Close + 1;
  } else {
    // The updating table among the tables after FROM, else the first one.
    std::size_t Named = Table.empty() ? String::npos : Text.find(" " + Table + " ", I - 1);
    if (Named != String::npos) I = Named + 1;
    while (I < Text.size() && !IsBlank(Text[I]) && Text[I] != ',') I++;
  }
  while (I < Text.size() && IsBlank(Text[I])) I++;
  String Alias;
  while (I < Text.size() && IsAliasChar(static_cast<unsigned char>(Text[I]))) Alias += Text[I++];
  // In "FROM EMP E" the word after the table is E, the alias. In "FROM EMP WHERE" it is WHERE,
  // which starts a clause, so there is no alias. At a comma or the end of the text nothing is
  // collected and the result is empty as well.
  static const char* const Keywords[] = {"WHERE", "ORDER", "GROUP", "FOR", "START", "CONNECT"};
  for (const char* K : Keywords)
    if (Alias == K) return String();
  return Alias;
}

// A dotted name is split and upper-cased without asking the database. Any other name is looked up
// as the user's own table, then as a private synonym, then as a public one. Owner and Table come
// back empty when Name is empty.
void TOracleDataSet::ResolveSynonym(const String& Name, String& Owner, String& Table) {
  std::size_t Dot = Name.find('.');
  if (Dot != String::npos) {
    Owner = UpperCase(Name.substr(0, Dot));
    Table = UpperCase(Name.substr(Dot + 1));
    return;
  }
  Owner.clear();
  Table.clear();
  if (Name.empty()) return;
  TOracleQuery* Q = AuxiliaryQuery(true);
  ResetQuery(Q);
  DeclareString(Q, "name", UpperCase(Name));
  if (Session() && Session()->ODBCMode()) {
    // The bridge runs plain SQL only, without a statement's closing ";".
    static const char* const Queries[][2] = {
        {"select owner, table_name from all_tables", "where owner = user and table_name = :name"},
        {"select table_owner, table_name from all_synonyms", "where owner = user and synonym_name = :name"},
        {"select table_owner, table_name from all_synonyms", "where owner = 'PUBLIC' and synonym_name = :name"},
    };
    // The order decides: the first query with a row ends the search, so an own table hides a
    // synonym of the same name.
    for (auto& Lines : Queries) {
      Q->SQL()->Clear();
      Q->SQL()->Add(Lines[0]);
      Q->SQL()->Add(Lines[1]);
      Q->Execute();
      if (!Q->Eof()) {
        Owner = Q->FieldAsString(0);
        Table = Q->FieldAsString(1);
        return;
      }
    }
    return;
  }
  // Each no_data_found handler tries the next place. The innermost one sets both variables to
  // null, so an unknown name ends the block without an error.
  static const char* const Block[] = {
      "begin",
      "  begin",
      "    select user, table_name into :table_owner, :table_name",
      "      from sys.user_tables where table_name = :name;",
      "  exception when no_data_found then",
      "    begin",
      "      select table_owner, table_name into :table_owner, :table_name",
      "        from sys.user_synonyms where synonym_name = :name;",
      "    exception when no_data_found then",
      "      begin",
      "        select table_owner, table_name into :table_owner, :table_name",
      "          from sys.all_synonyms where owner = 'PUBLIC' and synonym_name = :name; return;",
      "      exception when no_data_found then",
      "        :table_owner := null; :table_name := null;",
      "      end;",
      "    end;",
      "  end;",
      "end;",
  };
  for (const char* Line : Block) Q->SQL()->Add(Line);
  Q->DeclareVariable("table_owner", otString);
  Q->DeclareVariable("table_name", otString);
  Q->Execute();
  Owner = VarToStr(Q->GetVariable("table_owner"));
  Table = VarToStr(Q->GetVariable("table_name"));
}

// UniqueFields, when set, replaces the dictionary lookup. Otherwise an unresolved table raises an
// error, while a table without a primary or unique constraint just leaves List empty.
void TOracleDataSet::ReadKeyFields(TStrings* List) {
  List->Clear();
  if (!Trim(UniqueFields).empty()) {
    std::vector<TField*> Named;
    GetFieldList(Named, UniqueFields);
    for (TField* F : Named) List->Add(F->FieldName());
    return;
  }
  const char* const Missing = "Primary or Unique key columns must be included";
  String Owner, Table;
  ResolveSynonym(GetUpdatingTable(), Owner, Table);
  if (Table.empty()) throw EDatabaseError(Missing);
  TOracleQuery* Q = AuxiliaryQuery(true);
  ResetQuery(Q);
  Q->SQL()->Add("select constraint_name from all_constraints");
  Q->SQL()->Add("where owner = :owner and table_name = :table_name");
  Q->SQL()->Add("and constraint_type in ('P', 'U')");
  // 'P' sorts before 'U', so the first row is the primary key if there is one, else a unique
  // constraint. Only that row is used.
  Q->SQL()->Add("order by constraint_type");
  DeclareString(Q, "owner", Owner);
  DeclareString(Q, "table_name", Table);
  Q->Execute();
  if (Q->Eof()) return;
  // Copied before ResetQuery, because the same query object now fetches the columns.
  String Constraint = Q->FieldAsString(0);
  ResetQuery(Q);
  Q->SQL()->Add("select column_name from all_cons_columns");
  Q->SQL()->Add("where owner = :owner and table_name = :table_name");
  Q->SQL()->Add("and constraint_name = :constraint_name");
  DeclareString(Q, "owner", Owner);
  DeclareString(Q, "table_name", Table);
  DeclareString(Q, "constraint_name", Constraint);
  Q->Execute();
  for (; !Q->Eof(); Q->Next()) List->Add(Q->FieldAsString(0));
  // FindRowIdByKey reads key values from the dataset's fields, so each key column must be one of
  // them. List already holds the names when this throws.
  for (Integer I = 0; I < List->Count(); I++)
    if (FindField(List->Strings(I)) == nullptr) throw EDatabaseError(Missing);
}

void TOracleDataSet::ReadKeyFieldsAtOpen() {
  FKeyFields->Clear();
  if (!FCanUpdate || Session() == nullptr) return;
  if (!Trim(UniqueFields).empty() || Session()->ODBCMode()) ReadKeyFields(FKeyFields.get());
}

String TOracleDataSet::FindRowIdByKey() {
  if (FKeyFields->Count() == 0) return String();
  TOracleQuery* Q = AuxiliaryQuery();
  ResetQuery(Q);
  Q->SQL()->Add("select rowid from " + GetUpdatingTable() + " where");
  // An edited row is looked up by its key from before the edit: if 10 was changed to 11, the
  // search uses 10. An inserted row has only its new values.
  bool Inserting = State() == dsInsert;
  for (Integer I = 0; I < FKeyFields->Count(); I++) {
    String Name = FKeyFields->Strings(I);
    TField* F = FindField(Name);
    if (F == nullptr) break;
    Variant Value = Inserting ? F->Value() : F->OldValue();
    // Oracle stores an empty string as null, and "= null" matches no row, so such values need "is
    // null" instead of a variable.
    bool Null = VarIsNull(Value) || VarIsEmpty(Value) ||
                ((F->DataType() == ftString || F->DataType() == ftFixedChar) && VarToStr(Value).empty());
    String Line = (I > 0 ? "and " : "") + Name;
    if (Null) {
      Q->SQL()->Add(Line + " is null");
    } else {
      Q->SQL()->Add(Line + " = :" + Name);
      Q->DeclareVariable(Name, OracleFieldType(F));
      Q->SetVariable(Name, Value);
    }
  }
  Q->Execute();
  if (Q->Eof()) throw EDatabaseError("Error determining ROWID: no record found");
  String Result = Q->FieldAsString(0);
  // Exactly one row may match. Result is saved first, since this step to a possible second row
  // leaves the first.
  Q->Next();
  if (!Q->Eof()) throw EDatabaseError("Error determining ROWID: more than one record found");
  return Result;
}

String TOracleDataSet::TranslateMessage(Char Action, Integer ErrorCode, const String& Msg) {
  String Result = Msg;
  if (ErrorCode >= 20000 && ErrorCode <= 20999) {
    // An application error keeps its own text; the PL/SQL stack after it goes,
    // with exactly the line break before it.
    std::size_t Stack = Msg.find("ORA-06512");
    if (Stack != String::npos) {
      Result = Msg.substr(0, Stack);
      if (!Result.empty() && Result.back() == '\n') {
        Result.pop_back();
        if (!Result.empty() && Result.back() == '\r') Result.pop_back();
      }
    }
  }
  String Constraint;
  // These errors name their constraint as (OWNER.NAME). In "(SCOTT.PK_EMP)" the dot is at 6 and
  // the parenthesis at 13, so 13 - 6 - 1 = 6 characters give PK_EMP.
  if (ErrorCode == 1 || ErrorCode == 2290 || ErrorCode == 2291 || ErrorCode == 2292) {
    std::size_t Dot = Msg.find('.'), Close = Msg.find(')');
    if (Dot != String::npos && Close != String::npos && Close > Dot) Constraint = Msg.substr(Dot + 1, Close - Dot - 1);
  }
  String Table = Session() ? Session()->MessageTable() : String();
  if (FOracleDictionary->UseMessageTable && !Table.empty() && !Constraint.empty()) {
    TOracleQuery Q(nullptr);
    Q.SetSession(Session());
    Q.SQL()->Add("select actions, parent_child, error_message from " + Table);
    Q.SQL()->Add("where constraint_name = '" + DoubledQuotes(Constraint) + "'");
    Q.SQL()->Add("order by actions");
    Q.Execute();
    // A row whose parent_child is "*" suits any error; "C" rows suit only 2291 and "P" rows only
    // 2292.
    String Wanted = ErrorCode == 2291 ? "C" : ErrorCode == 2292 ? "P" : "*";
    bool Found = false;
    String Candidate;
    for (; !Q.Eof(); Q.Next()) {
      String Actions = UpperCase(Q.FieldAsString(0));
      String ParentChild = UpperCase(Q.FieldAsString(1));
      if (ParentChild != "*" && ParentChild != Wanted) continue;
      // A row that names the action replaces whatever was found before it, while a "*" row counts
      // only if nothing was found yet.
      if (Actions.find(Action) != String::npos) {
        Candidate = Q.FieldAsString(2);
        Found = true;
      } else if (Actions == "*" && !Found) {
        Candidate = Q.FieldAsString(2);
        Found = true;
      }
    }
    // Found is kept apart from Candidate so that a row with an empty message still replaces the
    // text.
    if (Found) Result = Candidate;
  }
  if (OnTranslateMessage) OnTranslateMessage(this, ErrorCode, Constraint, Action, Result);
  return Result;
}
