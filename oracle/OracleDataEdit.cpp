// TOracleDataSet: editing and locking. Changes go straight to the server,
// row by row, through statements the dataset builds itself; rows are found
// again by their ROWID.
#include "oracle/OracleData.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace {

// The wider test, used where records are refreshed or copied locally. Code that writes columns or
// compares them for a conflict asks for fkData alone, since an internally calculated field has no
// column in the table.
bool IsDataKind(const TField* F) { return F->FieldKind() == fkData || F->FieldKind() == fkInternalCalc; }
bool IsStringField(const TField* F) { return F->DataType() == ftString || F->DataType() == ftFixedChar; }
// These types are written through a locator after the statement has run. LONG and LONG RAW are not
// among them: PostRecordSQL binds their whole content as an ordinary value.
bool IsLOB(Integer Type) { return Type == otCLOB || Type == otBLOB || Type == otBFile; }

const char* const LockedMessage = "Record is locked by another user";
const char* const DeletedMessage = "Record has been deleted by another user";
const char* const ChangedMessage = "Record has been changed by another user";

// Restores a temporary dataset state when the scope ends.
class TTempState {
public:
  // The destructor puts the saved state back also when an exception leaves the scope. Copying is
  // forbidden because a copy would restore the state a second time, possibly after another change.
  TTempState(TOracleDataSet* DataSet, TDataSetState State) : FDataSet(DataSet), FSaved(DataSet->SetTempState(State)) {}
  ~TTempState() { FDataSet->RestoreState(FSaved); }
  TTempState(const TTempState&) = delete;
  TTempState& operator=(const TTempState&) = delete;

private:
  TOracleDataSet* FDataSet;
  TDataSetState FSaved;
};

// Points the old- and new-value states at one record for a scope.
class TOperationRecord {
public:
  // FSaved takes the old pointer before the body overwrites the slot. The slot is held by
  // reference, so it must outlive this object, and nested scopes must end in reverse order.
  TOperationRecord(TRecordBuffer& Slot, TRecordBuffer Record) : FSlot(Slot), FSaved(Slot) { Slot = Record; }
  ~TOperationRecord() { FSlot = FSaved; }
  TOperationRecord(const TOperationRecord&) = delete;
  TOperationRecord& operator=(const TOperationRecord&) = delete;

private:
  TRecordBuffer& FSlot;
  TRecordBuffer FSaved;
};

// A text of a server row as the string fields hold it.
String ServerText(const Variant& Value) { return VarToStr(Value); }

}  // namespace

// ---------------------------------------------------------------------------
// Small services

void TOracleDataSet::CheckNotQBEMode() const {
  if (FQBEMode) throw Exception("Operation not allowed in QBE mode");
}

void TOracleDataSet::CheckRowId(const String& Action, const String& RowId) const {
  // A rowid of blanks counts as missing. Without this test the statement would run and simply find
  // no row, which would be reported as a deleted or locked record.
  if (Trim(RowId).empty())
    throw Exception(Action + " cannot be performed without a rowid.\r\n" +
                    "Provide a rowid in the query or handle this action in the OnApplyRecord event");
}

String TOracleDataSet::RecordRowId(TRecordBuffer Record) const {
  if (Record == nullptr) return String();
  const char* R = RecordHeader(Record)->RowId;
  // The length is bounded by the array, so a rowid that fills it completely needs no terminating
  // zero.
  return String(R, strnlen(R, sizeof RecordHeader(Record)->RowId));
}

// Always throws, as does RaiseOracleError; callers rely on it and have no code for a return.
void TOracleDataSet::RaiseTranslated(Char Action, Integer Code, const String& Msg) {
  throw EDatabaseError(TranslateMessage(Action, Code, Msg));
}

void TOracleDataSet::RaiseOracleError(Char Action, const EOracleError& E) {
  RaiseTranslated(Action, E.ErrorCode, E.Message());
}

// ---------------------------------------------------------------------------
// Comparing with the server

bool TOracleDataSet::FieldEqualsValue(TField* Field, const Variant& Value) {
  // The field is read in whatever state the caller has set, so the same comparison serves old
  // values in RecordChangedOnServer and new values in RefreshFieldsFromQuery.
  bool IsString = IsStringField(Field);
  // A text that trims to nothing is treated as NULL on both sides. Two nulls are equal, and a null
  // never equals a value.
  bool FieldNull = Field->IsNull() || (IsString && TrimStringValue(Field->AsString()).empty());
  bool ValueNull = VarIsNull(Value) || VarIsEmpty(Value) || (IsString && TrimStringValue(ServerText(Value)).empty());
  if (FieldNull || ValueNull) return FieldNull == ValueNull;
  Integer Type = 0;
  // The comparison follows the Oracle type of the column in the dataset's own query. A field
  // without such a column keeps type 0 and is compared as a plain variant.
  if (TExtraFieldInfo* Info = ExtraFieldInfo(Field->FieldNo()))
    if (Info->ColumnIndex >= 0 && Info->ColumnIndex < FRowQuery->FieldCount()) Type = FRowQuery->FieldType(Info->ColumnIndex);
  switch (Type) {
    case otFloat: {
      double Mine = Field->AsFloat();
      double Theirs = static_cast<double>(Value);
      double Difference = std::fabs(Theirs - Mine);
      // A relative tolerance, so that rounding on the way to and from the server is not taken for
      // another user's change. For 200 a difference of 0.00000002 is still equal; a zero is
      // compared absolutely.
      return Mine == 0 ? Difference <= 1e-10 : Difference / std::fabs(Mine) <= 1e-10;
    }
    case otString: {
      String Theirs = ServerText(Value);
      // The field can hold no more than its size. With size 10, a 12-character server text is cut
      // to 10 first; otherwise it would differ on every comparison though nobody changed it.
      if (Field->Size() > 0 && Integer(Theirs.size()) > Field->Size()) Theirs.resize(std::size_t(Field->Size()));
      return TrimStringValue(Theirs) == TrimStringValue(Field->AsString());
    }
    case otDate:
      return double(Field->AsDateTime()) == double(VarToDateTime(Value));
    default:
      return VarSameValue(Field->Value(), Value);
  }
}

// Compares the record's old values, as they were fetched, with the row now on the server. The
// caller must have pointed FOperationRecord at the record. A missing row returns false, since
// LockRefreshCheckRecord has reported it by then.
bool TOracleDataSet::RecordChangedOnServer(TOracleQuery* Query) {
  if (Query->Eof()) return false;
  TTempState State(this, dsOldValue);
  for (TField* F : *Fields()) {
    if (F->FieldKind() != fkData || F->IsBlob()) continue;
    Integer Column = Query->FindFieldIndex(F->FieldName());
    // Columns are matched by name, because the query may be a plain select * on the table, with
    // other columns in another order. A field without a match is not compared.
    if (Column < 0) continue;
    if (!FieldEqualsValue(F, Query->Field(Column))) return true;
  }
  return false;
}

// Writes the server's row into the new values of the record FOperationRecord points at, and
// returns whether a field differed. Blobs are left alone.
bool TOracleDataSet::RefreshFieldsFromQuery(TOracleQuery* Query) {
  bool Changed = false;
  if (!Query->Eof()) {
    TTempState State(this, dsNewValue);
    for (TField* F : *Fields()) {
      if (!IsDataKind(F) || F->IsBlob()) continue;
      Integer Column = Query->FindFieldIndex(F->FieldName());
      if (Column < 0) continue;
      Variant Value = Query->Field(Column);
      // Only differing values are written, so a text that differs merely by what trimming removes
      // stays as it is and does not count as a change.
      if (FieldEqualsValue(F, Value)) continue;
      Changed = true;
      if (VarIsNull(Value) || VarIsEmpty(Value))
        F->Clear();
      else if (IsStringField(F))
        F->SetAsString(TrimStringValue(ServerText(Value)));
      else
        F->SetValue(Value);
    }
  }
  // The event runs after each call, also when no row came back or nothing differed.
  if (AfterRefreshRecord) AfterRefreshRecord(this);
  return Changed;
}

// Decides whether a field belongs in the UPDATE. Blobs go by their modified flag. Other fields
// compare old and new values under the rules used for server values: blank text is null, floats
// have a tolerance.
bool TOracleDataSet::FieldChanged(TField* Field) {
  if (Field->IsBlob()) return static_cast<TBlobField*>(Field)->Modified();
  Variant Old = Field->OldValue();
  Variant New = Field->Value();
  bool IsString = IsStringField(Field);
  auto IsNullValue = [&](const Variant& V) {
    return VarIsNull(V) || VarIsEmpty(V) || (IsString && TrimStringValue(VarToStr(V)).empty());
  };
  bool OldNull = IsNullValue(Old), NewNull = IsNullValue(New);
  if (OldNull || NewNull) return OldNull != NewNull;
  if (IsString) return TrimStringValue(VarToStr(Old)) != TrimStringValue(VarToStr(New));
  if (Field->DataType() == ftFloat || Field->DataType() == ftCurrency)
    return !SameFloat(static_cast<double>(Old), static_cast<double>(New));
  return !VarSameValue(Old, New);
}

// ---------------------------------------------------------------------------
// Locks, checks and refreshes

String TOracleDataSet::RefreshBaseSQL() const { return QBEBaseText(); }

// Writes the statement that reads one row again. Without AllFields that is the table alone; with
// it, the dataset's own query narrowed to the rowid, so joined columns are refreshed too. The
// caller declares the rowid variable beforehand.
void TOracleDataSet::BuildRefreshSQL(TOracleQuery* Query, bool Lock, bool AllFields) {
  TStrings* Lines = Query->SQL();
  if (!AllFields) {
    Lines->Add("select * from " + GetUpdatingTable() + " where rowid = :zor__rowid");
    if (Lock) Lines->Add("for update nowait");
    return;
  }
  String Text = RefreshBaseSQL();
  // The marker lets a query end its refresh part early: the marker and what follows it are cut
  // off.
  std::size_t End = UpperCase(Text).find("/* END_REFRESH */");
  if (End != String::npos) Text = TrimRight(Text.substr(0, End));
  String Head, Keyword, Condition, Tail;
  OracleSQL::SplitWhereClause(Text, Head, Keyword, Condition, Tail);
  String Alias = GetTableAlias();
  // Without an alias the table's own name qualifies the ROWID.
  if (Alias.empty()) Alias = GetUpdatingTable();
  Lines->Add(Head);
  if (Condition.empty()) {
    Lines->Add(Keyword + " " + Alias + ".rowid = :zor__rowid");
  } else {
    // The brackets are needed because AND binds tighter than OR. A = 1 or B = 2 with the rowid
    // added would otherwise return every row where A is 1. Tail is not appended.
    Lines->Add(Keyword + " (" + Condition + ")");
    Lines->Add("and");
    Lines->Add("(" + Alias + ".rowid = :zor__rowid)");
  }
  if (Lock) {
    TField* First = nullptr;
    for (TField* F : *Fields())
      if (F->FieldKind() == fkData) {
        First = F;
        break;
      }
    if (First == nullptr) throw Exception(Name() + ": No data fields");
    // Naming a column of the updating table keeps Oracle from locking the rows of other tables in
    // a join.
    Lines->Add("for update of " + Alias + "." + First->FieldName() + " nowait");
  }
  // The dataset's own condition may refer to its variables, so the statement needs them as well as
  // the rowid.
  CopyVariablesInto(Query);
}

// Locks, checks and refreshes one record in any combination. The application's handler is offered
// each action first, and what it does not take over is done with a single query. FLockSet tells
// the caller afterwards whether a savepoint was set that it has to release if a later step fails.
void TOracleDataSet::LockRefreshCheckRecord(bool Lock, bool Check, TRecordBuffer Record, bool AllFields,
                                            bool Refresh) {
  FLockSet = false;
  String Id = Record ? RecordRowId(Record) : RowId();
  if (Lock) FLockSet = SetLockSavepoint();
  String NewRowId;
  if (Refresh) {
    // A refresh adopts the server's values, so a difference is no conflict and the check is
    // dropped.
    Check = false;
    bool Applied;
    {
      // This scope ends before the lock and check are offered, so those handlers see the dataset
      // in its own state and with its own operation record.
      TOperationRecord Target(FOperationRecord, Record);
      TTempState State(this, dsNewValue);
      Applied = DoApplyRecord('R', NewRowId);
    }
    if (Applied) Refresh = false;
  }
  // A handler that takes the lock is taken to have checked the record too, so neither is done
  // here.
  if (Lock && DoApplyRecord('L', NewRowId)) Lock = Check = false;
  if (Check && DoApplyRecord('C', NewRowId)) Check = false;
  if (!Lock && !Refresh && !Check) return;
  try {
    CheckRowId("A lock, refresh or check", Id);
    TOracleQuery* Q = AuxiliaryQuery();
    Q->Clear();
    Q->DeleteVariables();
    Q->SQL()->Clear();
    Q->SetStringFieldsOnly(StringFieldsOnly());
    Q->DeclareVariable("ZOR__ROWID", otString);
    Q->SetVariable("ZOR__ROWID", Id);
    BuildRefreshSQL(Q, Lock, AllFields);
    Q->Execute();
    // For a lock or a check, no row means the record is gone. A refresh alone passes over it and
    // keeps the values it has.
    if ((Lock || Check) && Q->Eof()) RaiseTranslated('L', 0, DeletedMessage);
    TOperationRecord Target(FOperationRecord, Record);
    if (Refresh && !Q->Eof()) RefreshFieldsFromQuery(Q);
    if (Check && RecordChangedOnServer(Q)) RaiseTranslated('L', 0, ChangedMessage);
  } catch (const EOracleError& E) {
    if (FLockSet) ReleaseLockQuietly();
    // Because of NOWAIT, Oracle answers with error 54 at once instead of waiting when another
    // session holds the row; the user gets a plainer text for it.
    RaiseTranslated('L', E.ErrorCode, E.ErrorCode == 54 ? String(LockedMessage) : E.Message());
  } catch (...) {
    if (FLockSet) ReleaseLockQuietly();
    throw;
  }
}

void TOracleDataSet::ReleaseLockQuietly() {
  // The failure being reported matters more than one in undoing the lock.
  try {
    ReleaseLock();
  } catch (const Exception&) {
  }
}

// With CheckOnly the row is compared but not locked. The null record means the current one, found
// through RowId().
void TOracleDataSet::LockCheck(bool CheckOnly) { LockRefreshCheckRecord(!CheckOnly, true, nullptr, false, false); }

// ---------------------------------------------------------------------------
// Posting

TOracleBlob* TOracleDataSet::PostedBlob(TField* Field) const {
  auto* Blob = static_cast<TBlobField*>(Field);
  if (Blob->Modified()) return FEditBlobs ? FEditBlobs->BlobByField(Field) : nullptr;
  TRecordBuffer B = ActiveBuffer();
  TBlobList* Own = B ? RecordHeader(B)->Blobs : nullptr;
  return Own ? Own->BlobByField(Field) : nullptr;
}

// Copies the edit buffer over the stored record and carries the edited blobs into the list the
// stored record owns.
void TOracleDataSet::StoreEditedRecord(TRecordBuffer Buffer, Integer VisibleIndex) {
  TRecordBuffer Stored = FRecords->RecordAt(VisibleIndex);
  // Taken before the copy, which overwrites the header and with it this pointer. Without it the
  // record would lose its list and point at the buffer's. Afterwards buffer and record share the
  // one list.
  TBlobList* Blobs = RecordHeader(Stored)->Blobs;
  if (Stored != Buffer) std::memcpy(Stored, Buffer, std::size_t(FRecordSize));
  RecordHeader(Stored)->BookmarkFlag = bfCurrent;
  if (Blobs == nullptr) Blobs = new TBlobList();
  RecordHeader(Stored)->Blobs = Blobs;
  RecordHeader(Buffer)->Blobs = Blobs;
  for (TField* F : *Fields()) {
    if (!F->IsBlob() || !IsDataKind(F) || !static_cast<TBlobField*>(F)->Modified()) continue;
    TOracleBlob* Edited = FEditBlobs ? FEditBlobs->BlobByField(F) : nullptr;
    TOracleBlob* Own = Blobs->BlobByField(F);
    if (Own == nullptr) Own = Blobs->Add(F);
    if (Edited)
      Own->SetData(Edited->Data, Edited->Size);
    else
      Own->Clear();
  }
}

void TOracleDataSet::PostRecord() { PostRecordSQL(); }

// Posts an edit or a new record in three steps: the server statement, then the local store and
// change log, then a refresh if needed. A failing statement raises before the store is touched.
// With cached updates only the middle step runs.
void TOracleDataSet::PostRecordSQL() {
  bool Update = State() == dsEdit;
  TRecordBuffer Buffer = ActiveBuffer();
  // Nothing to post: no changed field, or a new record without any value.
  bool Anything = false;
  for (TField* F : *Fields()) {
    if (F->FieldKind() != fkData) continue;
    if (Update) {
      Anything = FieldChanged(F);
    } else if (F->IsBlob()) {
      TOracleBlob* B = PostedBlob(F);
      Anything = B && B->Size > 0;
    } else {
      Anything = !F->IsNull() && !(IsStringField(F) && TrimStringValue(F->AsString()).empty());
    }
    if (Anything) break;
  }
  // A new record without any value would be kept as stored although the server
  // never had it (and every later lock or refresh of it fail).
  if (!Update && !Anything && !CachedUpdates) throw EDatabaseError("The new record holds no value: nothing was stored.");
  // Set only when the statement built here has run. If a handler applied the record or nothing was
  // sent, the method ends before the refresh.
  bool Ran = false;
  String NewRowId;
  if (Anything && !CachedUpdates) {
    bool Savepoint = false;
    struct TLOBItem {
      std::unique_ptr<TLOBLocator> Locator;
      TField* Field;
    };
    // Each locator is held by pointer because the query keeps its address while the vector may
    // grow and move its items. The vector must live until the contents are written after Execute.
    std::vector<TLOBItem> LOBs;
    try {
      // In these two modes the row is locked only now, just before the update. In the others a
      // savepoint is enough, so that a failed statement can be undone.
      if (Update && (LockingMode == lmCheckImmediate || LockingMode == lmLockDelayed)) {
        LockCheck(false);
        Savepoint = FLockSet;
      } else {
        Savepoint = SetLockSavepoint();
      }
      if (!DoApplyRecord(Update ? 'U' : 'I', NewRowId)) {
        String Table = GetUpdatingTable();
        TOracleQuery* Q = AuxiliaryQuery();
        Q->Clear();
        Q->DeleteVariables();
        Q->SQL()->Clear();
        String Names, Values, Items;
        auto Join = [](String& List, const String& Item) { List += (List.empty() ? "" : ", ") + Item; };
        // Binds a field's value under its name.
        auto Bind = [&](TField* F, Integer Type) {
          const String& Name = F->FieldName();
          if (IsLOB(Type)) {
            Q->DeclareVariable(Name, Type);
            LOBs.push_back({std::make_unique<TLOBLocator>(Session(), Type), F});
            Q->SetComplexVariable(Name, LOBs.back().Locator.get());
          } else if (Type == otLong || F->DataType() == ftMemo) {
            Q->DeclareVariable(Name, Type);
            TOracleBlob* B = PostedBlob(F);
            Q->SetVariable(Name, B ? B->AsString() : String());
          } else if (Type == otLongRaw) {
            Q->DeclareVariable(Name, Type);
            TOracleBlob* B = PostedBlob(F);
            Q->SetVariable(Name, VarArrayOfBytes(B ? B->AsString() : String()));
          } else {
            Q->DeclareVariable(Name, Type);
            Q->SetVariable(Name, F->Value());
          }
        };
        for (TField* F : *Fields()) {
          if (F->FieldKind() != fkData) continue;
          Integer Type = OracleFieldType(F);
          bool Null = F->IsBlob() ? !(PostedBlob(F) && PostedBlob(F)->Size > 0) : F->IsNull();
          // A LOB column first gets an empty LOB, because its content can only be written through
          // a locator the server returns. Other columns take their bound value directly.
          String Value = Type == otCLOB ? "EMPTY_CLOB()" : Type == otBLOB || Type == otBFile ? "EMPTY_BLOB()" : ":" + F->FieldName();
          if (Update) {
            // Only changed columns are named, so an update does not overwrite what another user
            // stored in the others.
            if (!FieldChanged(F)) continue;
            if (Null) {
              Join(Items, F->FieldName() + " = NULL");
              continue;
            }
            Join(Items, F->FieldName() + " = " + Value);
            Bind(F, Type);
          } else if (Null) {
            // A null column of a new record is left out of the INSERT so that the table's own
            // default applies, unless the field has a default expression or a server-side sequence
            // fills it.
            if (!Trim(F->DefaultExpression()).empty()) {
              Join(Names, F->FieldName());
              Join(Values, F->DefaultExpression());
            } else if (FSequenceField->Active() && FSequenceField->IsServerField(F->FieldName())) {
              Join(Names, F->FieldName());
              Join(Values, FSequenceField->Sequence + ".nextval");
            }
          } else {
            Join(Names, F->FieldName());
            Join(Values, Value);
            Bind(F, Type);
          }
        }
        TStrings* Lines = Q->SQL();
        if (Update) {
          CheckRowId("An update", RowId());
          Lines->Add("UPDATE " + Table + " SET");
          Lines->Add(Items);
          Lines->Add("WHERE ROWID = :ZOR__ROWID");
          Q->DeclareVariable("ZOR__ROWID", otString);
          Q->SetVariable("ZOR__ROWID", RowId());
        } else {
          Lines->Add("INSERT INTO " + Table);
          Lines->Add(" (" + Names + ")");
          Lines->Add("VALUES");
          Lines->Add(" (" + Values + ")");
        }
        bool OCI8 = Session() && Session()->OCI8Mode();
        bool ByKey = Session() && (Session()->ODBCMode() || !Trim(UniqueFields).empty());
        // Newer servers can return the new rowid from the INSERT itself. When UniqueFields is set,
        // the row is looked up by its key instead.
        bool ReturnRowId = !Update && OCI8 && Trim(UniqueFields).empty();
        if (!LOBs.empty() || ReturnRowId) {
          String Returning = ReturnRowId ? "RETURNING ROWID" : "RETURNING ";
          String Into = ReturnRowId ? " INTO :ZOR__ROWID" : " INTO ";
          if (ReturnRowId) Q->DeclareVariable("ZOR__ROWID", otString);
          bool First = !ReturnRowId;
          // Columns and variables must be listed in the same order. An insert with the CLOB NOTE
          // ends in RETURNING ROWID, NOTE INTO :ZOR__ROWID, :NOTE; an update in RETURNING NOTE
          // INTO :NOTE.
          for (auto& L : LOBs) {
            Returning += (First ? "" : ", ") + L.Field->FieldName();
            Into += (First ? ":" : ", :") + L.Field->FieldName();
            First = false;
          }
          Lines->Add(Returning + Into);
        }
        Q->Execute();
        Ran = true;
        if (!Update) {
          if (ByKey)
            NewRowId = FindRowIdByKey();
          else if (OCI8)
            NewRowId = VarToStr(Q->GetVariable("ZOR__ROWID"));
          else
            NewRowId = Q->RowId();
        } else if (Q->RowsProcessed() == 0) {
          RaiseTranslated('U', 0, LockedMessage);
        }
        for (auto& L : LOBs) {
          TOracleBlob* B = PostedBlob(L.Field);
          // With no content to write, the empty LOB from the statement stays.
          if (B == nullptr || B->Size <= 0) continue;
          String Data = B->AsString();
          // Converted before the write, so that the length passed on is that of the converted
          // text, which may have another number of bytes.
          if (L.Locator->LOBType() == otCLOB) Data = Oracle::BoundText(Data, Session());
          L.Locator->Seek(0, soBeginning);
          L.Locator->WriteBuffer(Data.data(), Integer(Data.size()));
        }
        LOBs.clear();
      }
      PostCompletion();
    } catch (const EOracleError& E) {
      if (Savepoint) ReleaseLockQuietly();
      LOBs.clear();
      RaiseOracleError(Update ? 'U' : 'I', E);
    } catch (...) {
      if (Savepoint) ReleaseLockQuietly();
      LOBs.clear();
      throw;
    }
  } else if (!CachedUpdates) {
    PostCompletion();
  }
  // The store takes the record only now that the server has it.
  if (!Update) {
    if (!NewRowId.empty()) {
      // The header is zeroed first, so a shorter rowid does not keep the end of an older one.
      std::memset(RecordHeader(Buffer)->RowId, 0, sizeof RecordHeader(Buffer)->RowId);
      std::memcpy(RecordHeader(Buffer)->RowId, NewRowId.data(), std::min<std::size_t>(NewRowId.size(), 18));
    }
    Integer Visible = FRecords->VisibleCount();
    // The new record goes in at the current position, or at the end when there is none; FCurrent
    // then moves to that last record.
    bool Inside = FCurrent >= 0 && FCurrent < Visible;
    RecordHeader(Buffer)->Blobs = nullptr;
    FRecords->InsertRecord(Inside ? FCurrent : -1, true);
    if (!Inside) FCurrent = FRecords->VisibleCount() - 1;
    TRecordBuffer Stored = FRecords->RecordAt(FCurrent);
    // With a null list, StoreEditedRecord creates a new one. A pointer copied from another record
    // would make two records share their blobs.
    RecordHeader(Stored)->Blobs = nullptr;
    StoreEditedRecord(Buffer, FCurrent);
    // The id is given after the copy, which would overwrite it, and before the change is logged
    // under it.
    RecordHeader(Stored)->RecordId = ++FRecordIdCounter;
    RecordHeader(Buffer)->RecordId = RecordHeader(Stored)->RecordId;
    LogChange(nullptr, Buffer, FCurrent, RecordHeader(Stored)->RecordId, 'I');
  } else {
    TRecordBuffer Stored = StoredRecordAt(FCurrent);
    // The change is logged before the copy, while Stored still holds the old values; afterwards
    // both images would be the same.
    LogChange(Stored, Buffer, FCurrent, RecordHeader(Buffer)->RecordId, 'U');
    StoreEditedRecord(Buffer, std::max(FCurrent, 0));
  }
  if (!Ran) return;
  // Default expressions and server-side sequences produce values the client has not seen, so such
  // an insert is read back even when the options do not ask for it.
  bool Refresh = Update ? RefreshOptions.Contains(roAfterUpdate)
                        : HasDefaultExpressions() ||
                              (FSequenceField->Active() && FSequenceField->ApplyMoment == amOnServer) ||
                              RefreshOptions.Contains(roAfterInsert);
  if (!Refresh) return;
  Integer Index = std::max(FCurrent, 0);
  if (Index >= FRecords->VisibleCount()) return;
  LockRefreshCheckRecord(false, false, FRecords->RecordAt(Index), RefreshOptions.Contains(roAllFields), true);
}

// ---------------------------------------------------------------------------
// The platform's operations

void TOracleDataSet::Post() {
  CheckNotQBEMode();
  TDataSet::Post();
}

// Prepares a record for editing as the locking mode demands: immediate locks and checks it,
// check-immediate only compares it, and delayed or none does nothing unless a refresh before
// editing is asked for.
void TOracleDataSet::InternalEdit() {
  TRecordBuffer B = ActiveRecordBuffer();
  if (B == nullptr) return;
  bool BeforeEdit = RefreshOptions.Contains(roBeforeEdit);
  if ((LockingMode == lmLockDelayed || LockingMode == lmNone) && !BeforeEdit) return;
  // A record with a pending cached change differs from the server on purpose. A check could report
  // it as changed by others, and a refresh would overwrite the pending values.
  if (CachedUpdates && LoggedRecordId(RecordHeader(B)->RecordId)) return;
  bool Lock = LockingMode == lmLockImmediate;
  bool Check = Lock || LockingMode == lmCheckImmediate;
  bool Refresh = false, AllFields = false;
  if (BeforeEdit) {
    Refresh = true;
    AllFields = RefreshOptions.Contains(roAllFields);
    Check = false;
  }
  TRecordBuffer Stored = StoredRecordAt(FCurrent);
  LockRefreshCheckRecord(Lock, Check, Stored, AllFields, Refresh);
  // The edit starts from the refreshed row.
  if (Refresh && Stored && Stored != B) {
    for (TField* F : *Fields()) {
      if (!IsDataKind(F) || F->IsBlob() || F->FieldNo() < 1) continue;
      TExtraFieldInfo* Info = ExtraFieldInfo(F->FieldNo());
      if (Info == nullptr) continue;
      // The stored record and the edit buffer have the same layout, so one offset serves both.
      // Only field data is copied, which leaves the buffer's header and its blob list untouched.
      std::size_t At = std::size_t(RecordHeaderSize + Info->DataOffset);
      std::memcpy(B + At, Stored + At, std::size_t(F->DataSize()) + 1);
    }
  }
}

void TOracleDataSet::InternalCancel() {
  // Only immediate locking takes a lock when the edit begins, so only then is there something on
  // the server to undo.
  if (LockingMode != lmLockImmediate || CachedUpdates) return;
  try {
    CancelCompletion();
  } catch (const Exception& E) {
    throw EDatabaseError(E.Message());
  }
}

void TOracleDataSet::InternalPost() {
  CheckNotQBEMode();
  // The Modified flag is put back on every way out, including an exception, so that posting does
  // not change it.
  bool SaveModified = Modified();
  struct TRestore {
    TOracleDataSet* DS;
    bool Modified;
    ~TRestore() { DS->SetModified(Modified); }
  } Restore{this, SaveModified};
  switch (State()) {
    case dsEdit:
      if (CachedUpdates) CheckConstraints(this, nullptr);
      PostRecordSQL();
      break;
    case dsInsert: {
      // The sequence number is fetched first, so that the constraint check and the insert already
      // see it.
      if (FSequenceField->ApplyMoment == amOnPost) NextSequenceValue();
      if (CachedUpdates) CheckConstraints(this, nullptr);
      InternalAddRecord(ActiveBuffer(), false);
      // Read only after the record was added, when it has its id. The detail datasets keep that id
      // as the link to their new master record.
      Integer Id = RecordHeader(ActiveBuffer())->RecordId;
      for (Integer I = 0; I < FDetails->Count(); I++) static_cast<TOracleDataSet*>(FDetails->Items(I))->FMasterRecordId = Id;
      break;
    }
    default:
      OracleShowMessage("Bug in InternalPost");
      break;
  }
}

// Deletes on the server first and from the local store only after that succeeded, so a failure
// leaves the record visible. With cached updates, the server is at most asked for a lock or a
// check, and the deletion is logged.
void TOracleDataSet::InternalDelete() {
  CheckNotQBEMode();
  TRecordBuffer B = ActiveRecordBuffer();
  if (B == nullptr) return;
  bool Locked = false;
  try {
    if (!CachedUpdates) {
      if (LockingMode != lmNone) {
        LockCheck(false);
        // Remembered here because the handlers below release only a savepoint this deletion has
        // set.
        Locked = FLockSet;
      }
      String NewRowId;
      if (!DoApplyRecord('D', NewRowId)) {
        String Id = RowId();
        CheckRowId("A delete", Id);
        TOracleQuery* Q = AuxiliaryQuery();
        Q->Clear();
        Q->DeleteVariables();
        Q->SQL()->SetText("DELETE FROM " + GetUpdatingTable() + " WHERE ROWID = :ZOR__ROWID");
        Q->DeclareVariable("ZOR__ROWID", otString);
        Q->SetVariable("ZOR__ROWID", Id);
        Q->Execute();
        // The rowid matched no row, so someone else deleted the record first.
        if (Q->RowsProcessed() == 0) RaiseTranslated('D', 0, DeletedMessage);
      }
      PostCompletion();
    } else if ((LockingMode == lmLockImmediate || LockingMode == lmCheckImmediate) &&
               !LoggedRecordId(RecordHeader(B)->RecordId)) {
      LockCheck(LockingMode == lmCheckImmediate);
      Locked = FLockSet;
    }
  } catch (const EOracleError& E) {
    if (Locked) ReleaseLockQuietly();
    RaiseOracleError('D', E);
  } catch (...) {
    if (Locked) ReleaseLockQuietly();
    throw;
  }
  TRecordBuffer Stored = StoredRecordAt(FCurrent);
  if (Stored) {
    // Logged before the removal, while the record's values can still be read.
    LogChange(Stored, nullptr, FCurrent, RecordHeader(Stored)->RecordId, 'D');
    FRecords->DeleteRecord(std::max(FCurrent, 0), true);
  }
  // After the last record is deleted the position moves back: with three records and FCurrent at
  // 2, two remain and it becomes 1. An empty store gives -1, meaning no current record.
  if (FCurrent >= FRecords->VisibleCount()) FCurrent = FRecords->VisibleCount() - 1;
  TellMaster();
}
