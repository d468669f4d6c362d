// The Oracle dataset: a TDataSet over one SELECT (or a PL/SQL block that
// opens a cursor) with bind variables, keeping every fetched row in a record
// store of its own, so that the platform's data controls can browse it.
//
// Record layout, shared by the stored rows, the platform's record buffers,
// the filter buffer and the change-log images:
//   header (TOracleRecordHeader): record ID (the bookmark), bookmark flag,
//     ROWID text, the row's blob list, data length;
//   data part: per data or internal-calculated field a flag byte (0 = value,
//     1 = NULL) and DataSize bytes of native value, at the field's DataOffset;
//   calculated area: CalcFieldsSize bytes, each calculated field at its
//     platform Offset, flag byte first.
// Blob fields keep only their flag byte in the slot; the value lives in the
// record's TBlobList.
#pragma once

#include "oracle/Oracle.h"
#include "oracle/OracleFilter.h"
#include "platform/DB.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TOracleDataSet;
class TBlobList;

VELTRANE_ENUM(TLockingModeOptions, lmLockImmediate, lmCheckImmediate, lmLockDelayed, lmNone);
VELTRANE_ENUM(TRefreshModeOptions, rmNever, rmAfterInsert, rmAfterUpdate, rmObsolete);
VELTRANE_ENUM(TRefreshOption, roBeforeEdit, roAfterInsert, roAfterUpdate, roAllFields);
using TRefreshOptions = TSet<TRefreshOption>;
VELTRANE_ENUM(TSequenceApplyMoment, amOnNewRecord, amOnPost, amOnServer);
// What AfterFetchRecord asks of the fetch: go on; end this fetch (the row
// stays); fetch no further rows; drop every row.
VELTRANE_ENUM(TAfterFetchRecordAction, afContinue, afCancel, afStop, afAbort);

using TOracleDataSetEvent = TMethodEvent<void(TOracleDataSet* Sender)>;
using TTranslateMessageEvent = TMethodEvent<void(TOracleDataSet* Sender, Integer ErrorCode,
                                                 const String& ConstraintName, Char Action, String& Msg)>;
using TCancelQBEEvent = TMethodEvent<void(TOracleDataSet* Sender, bool& Requery)>;
using TApplyRecordEvent = TMethodEvent<void(TOracleDataSet* Sender, Char Action, bool& Applied, String& NewRowId)>;
using TAfterFetchRecordEvent =
    TMethodEvent<void(TOracleDataSet* Sender, bool FilterAccept, TAfterFetchRecordAction& Action)>;

// Shows a message box; the forms layer installs it. Without it the message
// goes nowhere (tests install their own to see it).
using TOracleMessageHook = void (*)(const String& Text);
extern TOracleMessageHook OracleMessageHook;
void OracleShowMessage(const String& Text);

// The filter unit compiles a dataset's Filter text into a test of the record
// that the dataset's fields currently read. Without a compiler every record
// passes the text (OnFilterRecord still applies).
using TOracleFilterTest = std::function<bool()>;
using TOracleFilterCompiler =
    std::function<TOracleFilterTest(TOracleDataSet* DataSet, const String& Text, TFilterOptions Options)>;
extern TOracleFilterCompiler OracleFilterCompiler;

// ---------------------------------------------------------------------------
// SQL text helpers

namespace OracleSQL {
// The text without "/* */" and "--" comments, trimmed. Quoted literals and
// quoted names are copied whole, so '%--%' does not start a comment.
String StripSQLComments(const String& SQL);
// Upper case, with every character inside parentheses or single quotes
// replaced by "_" (the quotes and parentheses themselves kept).
String MaskNestedText(const String& SQL);
// 1-based position of Word as a whole word of Text (case-insensitive), 0
// when absent.
Integer FindSQLWord(const String& Word, const String& Text);
// Head, keyword ("where", or "having" for a grouped query), the existing
// condition and the ORDER BY / FOR tail of a select.
void SplitWhereClause(const String& SQL, String& Head, String& Keyword, String& Condition, String& Tail);
}  // namespace OracleSQL

// A case-insensitive condition on Column that still lets the server use an
// index on it: the first two letters in every case, then upper() on both sides.
String QBECondition(const String& Value, const String& Column);

// Options of TOracleDataSet::SearchRecord.
constexpr Integer srForward = 0x001;
constexpr Integer srBackward = 0x002;
constexpr Integer srFromCurrent = 0x004;
constexpr Integer srFromBeginning = 0x008;
constexpr Integer srFromEnd = 0x010;
constexpr Integer srIgnoreCase = 0x020;
constexpr Integer srIgnoreTime = 0x040;
constexpr Integer srWildcards = 0x080;
constexpr Integer srPartialMatch = 0x100;
constexpr Integer srNoMove = 0x200;

// ---------------------------------------------------------------------------
// Record store

struct TOracleRecordHeader {
  std::int32_t RecordId;
  std::uint8_t BookmarkFlag;
  char RowId[19];
  TBlobList* Blobs;
  std::int32_t DataLength;
};
constexpr Integer RecordHeaderSize = Integer((sizeof(TOracleRecordHeader) + 7) / 8 * 8);

inline TOracleRecordHeader* RecordHeader(TRecordBuffer Record) { return reinterpret_cast<TOracleRecordHeader*>(Record); }

// One large value of a record.
class TOracleBlob : public TCollectionItem {
  DECLARE_CLASS(TOracleBlob, TCollectionItem)
  explicit TOracleBlob(TCollection* Collection) : TCollectionItem(Collection) {}
  ~TOracleBlob() override { Clear(); }
  void Clear();
  // Replaces the value with a copy of Count bytes.
  void SetData(const void* Bytes, Integer Count);
  String AsString() const { return Data ? String(Data, std::size_t(Size)) : String(); }

  char* Data = nullptr;
  Integer Size = 0;
  TField* Field = nullptr;
};

// The large values of one record.
class TBlobList : public TCollection {
  DECLARE_CLASS(TBlobList, TCollection)
  TBlobList() : TCollection(TOracleBlob::StaticClass()) {}
  TOracleBlob* Items(Integer Index) const { return static_cast<TOracleBlob*>(TCollection::Items(Index)); }
  TOracleBlob* Add(TField* Field);
  TOracleBlob* BlobByField(const TField* Field) const;
  // Empties this list and adds a deep copy of every item of Source.
  void Copy(const TBlobList* Source);
};

// Per-column information of an open dataset, at the position of the
// field's FieldNo (item 0 unused).
class TExtraFieldInfo : public TCollectionItem {
  DECLARE_CLASS(TExtraFieldInfo, TCollectionItem)
  explicit TExtraFieldInfo(TCollection* Collection) : TCollectionItem(Collection) {}

  TField* Field = nullptr;
  Integer ColumnIndex = -1;
  Integer DataOffset = 0;
  String QBEVariable;
  Variant QBEValue;
  // Queryable, PartialMatch, IgnoreCase, WholeDay.
  Byte QBEFlags[4] = {0, 0, 0, 0};
  bool OrgReadOnly = false;
  bool OrgRequired = false;
};

// The rows of an open dataset in fetch order, held in chunks of record slots,
// with a second list of the rows that pass the filter.
class TRecordDataList : public TList {
  DECLARE_CLASS(TRecordDataList, TList)
  explicit TRecordDataList(TOracleDataSet* DataSet);
  ~TRecordDataList() override;

  // The next free slot, not yet counted; a new chunk is made when the last
  // one is full.
  TRecordBuffer NextFreeSlot();
  // Counts the slot NextFreeSlot gave, Record, and stores it after the last record.
  void AppendSlot(TRecordBuffer Record);
  // Up to N free slots one after another (at least one; a new chunk when the last is full):
  // the first, their number in Count. AppendSlots counts K of them and stores them in order.
  TRecordBuffer FreeSlots(Integer N, Integer& Count);
  void AppendSlots(TRecordBuffer First, Integer K);
  TRecordBuffer InsertRecord(Integer Index, bool Visible);
  void DeleteRecord(Integer Index, bool Visible);
  void ClearRecords();
  // Every scroll asks for these: inline, the error case out of line.
  TRecordBuffer RecordAt(Integer VisibleIndex) const;
  Integer VisibleCount() const;
  // The visible record after the one at VisibleIndex (-1: the first), nullptr when none is stored.
  TRecordBuffer VisibleAfter(Integer VisibleIndex) const;
  Integer ToAllIndex(Integer VisibleIndex) const;
  Integer ToFilteredIndex(Integer AllIndex) const;
  // A fetched row that passes the filter: it is new, so it goes at the end without a search.
  void AppendFiltered(TRecordBuffer Record) { FFiltered->Add(Record); }
  // A stored record that passes the filter goes at the end or where the store's order puts it.
  void InsertFiltered(TRecordBuffer Record, bool Append);
  void ClearFiltered();
  // The visible index of the record with the id (bookmark), -1 when none is stored.
  Integer VisibleIndexOfId(Integer Id) const;
  void CopyRecord(TRecordBuffer Source, TRecordBuffer Target) const;
  void FreeRecordBlobs(TRecordBuffer Record);
  TList* FilteredList() const { return FFiltered.get(); }

  // The chunks: their count, capacity and records handed out.
  Integer ChunkCount() const { return FChunks.Count(); }
  Integer ChunkCapacity(Integer Index) const;
  Integer ChunkUsed(Integer Index) const;

private:
  // Where each record stands in a list, by record id, so that finding it takes no search:
  // positions below Valid are right; an insert or delete lowers Valid, and the next lookup
  // numbers the records from there on. Every position is checked against the list before use.
  struct TPositions {
    std::vector<std::int32_t> At;
    Integer Valid = 0;
    void Lower(Integer Index) { Valid = std::min(Valid, Index); }
  };
  Integer Locate(const TList& List, TPositions& Positions, Integer Id, TRecordBuffer Record) const;
  Integer IndexOfRecord(TRecordBuffer Record) const { return Locate(*this, FAllAt, RecordIdOf(Record), Record); }
  Integer FilteredIndexOf(TRecordBuffer Record) const {
    return Locate(*FFiltered, FFilteredAt, RecordIdOf(Record), Record);
  }
  static Integer RecordIdOf(TRecordBuffer Record);
  bool Filtered() const;
  [[noreturn]] void RecordIndexError(Integer VisibleIndex) const;
  // A new last chunk for records of Size bytes, empty.
  [[gnu::noinline]] char* NewChunk(Integer Size);
  TOracleDataSet* FDataSet;
  TList FChunks;
  char* FLastChunk = nullptr;  // the chunk the next slot comes from
  std::unique_ptr<TList> FFiltered;
  mutable TPositions FAllAt, FFilteredAt;
};

// A stream over one blob field of the active record.
class TOracleBlobStream : public TStream {
  DECLARE_CLASS(TOracleBlobStream, TStream)
  TOracleBlobStream(TBlobField* Field, TBlobStreamMode Mode);
  ~TOracleBlobStream() override;

  Integer Read(void* Buffer, Integer Count) override;
  Integer Write(const void* Buffer, Integer Count) override;
  Int64 Seek(Int64 Offset, TSeekOrigin Origin) override;
  Int64 Size() override { return FOpened && FBlob ? FBlob->Size : 0; }
  void Truncate();

private:
  TBlobField* FField;
  TOracleBlob* FBlob = nullptr;
  TOracleDataSet* FDataSet;
  TRecordBuffer FBuffer = nullptr;
  TBlobStreamMode FMode;
  bool FOpened = false;
  bool FModified = false;
  Integer FPosition = 0;
};

// One entry of the change log: a row's image before and after a change.
class TChangeLogItem : public TCollectionItem {
  DECLARE_CLASS(TChangeLogItem, TCollectionItem)
  explicit TChangeLogItem(TCollection* Collection);
  ~TChangeLogItem() override;

  void SetDataSet(TOracleDataSet* DataSet) { FDataSet = DataSet; }
  TOracleDataSet* DataSet() const { return FDataSet; }
  Char Kind = ' ';
  Integer Index = -1;
  TRecordBuffer OldRecord = nullptr;
  TRecordBuffer NewRecord = nullptr;
  bool Placed = true;

  Integer RecordId() const;
  void SetRecordId(Integer Value);
  void SetOldRecord(TRecordBuffer Record);
  void SetNewRecord(TRecordBuffer Record);
  // The new image over Record, keeping Record's ID; Record gets a copy of the
  // image's blob list.
  void CopyNewRecordTo(TRecordBuffer Record);

private:
  void FreeImage(TRecordBuffer& Image);
  TOracleDataSet* FDataSet = nullptr;
};

// ---------------------------------------------------------------------------
// Sub-objects of the dataset

class TSequenceField : public TPersistent {
  DECLARE_CLASS(TSequenceField, TPersistent)
  explicit TSequenceField(TOracleDataSet* DataSet = nullptr) : FDataSet(DataSet) {}
  void Assign(TPersistent* Source) override;

  String Field;
  String Sequence;
  TSequenceApplyMoment ApplyMoment = amOnPost;
  bool Active() const { return !Field.empty() && !Sequence.empty(); }
  bool IsField(const String& Name) const;
  bool IsServerField(const String& Name) const { return ApplyMoment == amOnServer && IsField(Name); }

protected:
  TPersistent* GetOwner() override;

private:
  TOracleDataSet* FDataSet;
};

class TDisabledConstraints : public TStringList {
  DECLARE_CLASS(TDisabledConstraints, TStringList)
  TDisabledConstraints() = default;
};

class TOracleDictionary : public TPersistent {
  DECLARE_CLASS(TOracleDictionary, TPersistent)
  explicit TOracleDictionary(TOracleDataSet* DataSet = nullptr);
  void Assign(TPersistent* Source) override;

  bool EnforceConstraints = false;
  TDisabledConstraints* DisabledConstraints() const { return FDisabledConstraints.get(); }
  void SetDisabledConstraints(TStrings* Value);
  bool UseMessageTable = false;
  bool DefaultValues = false;
  bool DynamicDefaults = false;
  bool FieldKinds = false;
  bool DisplayFormats() const { return FDisplayFormats; }
  void SetDisplayFormats(bool Value);
  bool RangeValues = false;

protected:
  TPersistent* GetOwner() override;

private:
  TOracleDataSet* FDataSet;
  std::unique_ptr<TDisabledConstraints> FDisabledConstraints;
  bool FDisplayFormats = false;
};

// Settings of one field for query by example.
class TQBEFieldDef : public TCollectionItem {
  DECLARE_CLASS(TQBEFieldDef, TCollectionItem)
  explicit TQBEFieldDef(TCollection* Collection) : TCollectionItem(Collection) {}
  String FieldName;
  bool Queryable = true;
  bool PartialMatch = false;
  bool IgnoreCase = false;
  bool WholeDay = false;
};

class TQBEDefinition : public TPersistent {
  DECLARE_CLASS(TQBEDefinition, TPersistent)
  explicit TQBEDefinition(TOracleDataSet* DataSet = nullptr);
  void Assign(TPersistent* Source) override;

  bool SaveQBEValues = true;
  bool AllowFileWildCards = true;
  TCollection* FieldDefs() const { return FFieldDefs.get(); }
  // Case-insensitive; nil when the field has no settings of its own.
  TQBEFieldDef* FindFieldDef(const String& FieldName) const;
  // The field settings as the binary property "QBEFieldDefs".
  void ReadFieldDefs(TStream* Stream);
  void WriteFieldDefs(TStream* Stream) const;
  // Whether the stored settings differ from Ancestor's (nil: any at all).
  bool DiffersFrom(const TQBEDefinition* Ancestor) const;

protected:
  TPersistent* GetOwner() override;
  void DefineProperties(TFiler* Filer) override;

private:
  TOracleDataSet* FDataSet;
  std::unique_ptr<TCollection> FFieldDefs;
};

// ---------------------------------------------------------------------------
// Data-dictionary information: one table info per session and table text,
// read on first need and kept while the session keeps it.

class TOracleTableInfo;

class TOracleColumnInfo : public TCollectionItem {
  DECLARE_CLASS(TOracleColumnInfo, TCollectionItem)
  explicit TOracleColumnInfo(TCollection* Collection) : TCollectionItem(Collection) {}
  String Name;
  Integer ExternalType = 0;
  Integer Precision = 0;
  Integer Scale = 0;
  // The column's default as the dictionary writes it; empty without one.
  String DefaultExpression;
  // Its value, once evaluated on the server.
  Variant DefaultValue = Null();
};

// Constraint kinds.
enum : Integer { ckUnknown = 0, ckPrimaryKey = 1, ckUnique = 2, ckForeignKey = 3, ckCheck = 4 };

class TOracleConstraintInfo : public TCollectionItem {
  DECLARE_CLASS(TOracleConstraintInfo, TCollectionItem)
  explicit TOracleConstraintInfo(TCollection* Collection);
  TOracleTableInfo* TableInfo = nullptr;
  // The constraint's columns in dictionary order.
  std::unique_ptr<TStringList> Columns;
  String Name;
  Integer Kind = ckUnknown;
  // Foreign keys: the referenced table and its columns.
  String RefOwner, RefTable;
  std::unique_ptr<TStringList> RefColumns;
  // Check constraints: the condition with its columns as bind variables.
  String SearchCondition;
  bool Found = false;
  bool Read = false;
};

class TOracleTableInfo : public TCollectionItem {
  DECLARE_CLASS(TOracleTableInfo, TCollectionItem)
  explicit TOracleTableInfo(TCollection* Collection) : TCollectionItem(Collection) {}
  // The updating table as the SQL writes it (the lookup key), and what it resolves to.
  String TableText;
  String Owner, Table;
  // Nil until read.
  std::unique_ptr<TCollection> Constraints, Columns;
  bool DefaultsRead = false;
  bool DefaultsEvaluated = false;
  bool NoDefaults = false;
  // The statement for the dictionary reads, on the session.
  std::unique_ptr<TOracleQuery> Query;
  TOracleConstraintInfo* Constraint(Integer Index) const {
    return static_cast<TOracleConstraintInfo*>(Constraints->Items(Index));
  }
  TOracleColumnInfo* Column(Integer Index) const { return static_cast<TOracleColumnInfo*>(Columns->Items(Index)); }
};

void ReadConstraintColumns(TOracleTableInfo* TableInfo, TOracleDataSet* DataSet);
void ReadConstraintInfo(TOracleConstraintInfo* Constraint, TOracleDataSet* DataSet);
void ReadColumns(TOracleTableInfo* TableInfo);
void ReadDefaultValues(TOracleTableInfo* TableInfo);
TOracleColumnInfo* FindColumnInfo(TOracleTableInfo* TableInfo, const String& Name);
void ApplyDefaultValues(TOracleTableInfo* TableInfo, TOracleDataSet* DataSet);
// Field nil: the record-level check of a post.
void CheckConstraints(TOracleDataSet* DataSet, TField* Field);
void CheckConstraint(TOracleConstraintInfo* Constraint, TOracleDataSet* DataSet);
// The only editable data field among the constraint's columns; "*" for several, "" for none.
String ConstraintEditField(TOracleConstraintInfo* Constraint, TOracleDataSet* DataSet);
bool IsFieldEmpty(TField* Field);
bool SameFloat(double A, double B);
// The condition with each stand-alone occurrence of the columns made a bind variable.
String MarkCheckCondition(const String& Condition, TStrings* Columns);

// ---------------------------------------------------------------------------
// The dataset

class TOracleDataSet : public TDataSet {
  DECLARE_CLASS(TOracleDataSet, TDataSet)
  explicit TOracleDataSet(TComponent* AOwner);
  ~TOracleDataSet() override;

  // Stored in the internal query.
  TStrings* SQL() const { return FQuery->SQL(); }
  void SetSQL(TStrings* Value);
  Integer ReadBuffer() const { return FQuery->ReadBuffer(); }
  void SetReadBuffer(Integer Value) { FQuery->SetReadBuffer(Value); }
  bool Optimize() const { return FQuery->Optimize(); }
  void SetOptimize(bool Value) { FQuery->SetOptimize(Value); }
  bool Debug() const { return FQuery->Debug(); }
  void SetDebug(bool Value) { FQuery->SetDebug(Value); }
  TVariables* Variables() const { return FQuery->Variables(); }
  void SetVariables(TVariables* Value) { FQuery->SetVariables(Value); }
  bool StringFieldsOnly() const { return FQuery->StringFieldsOnly(); }
  void SetStringFieldsOnly(bool Value);
  TCursor Cursor() const { return FQuery->Cursor(); }
  void SetCursor(TCursor Value) { FQuery->SetCursor(Value); }
  TOracleSession* Session() const { return FQuery->Session(); }
  void SetSession(TOracleSession* Value);

  TSequenceField* SequenceField() const { return FSequenceField.get(); }
  void SetSequenceField(TSequenceField* Value) { FSequenceField->Assign(Value); }
  TOracleDictionary* OracleDictionary() const { return FOracleDictionary.get(); }
  void SetOracleDictionary(TOracleDictionary* Value) { FOracleDictionary->Assign(Value); }
  TQBEDefinition* QBEDefinition() const { return FQBEDefinition.get(); }
  void SetQBEDefinition(TQBEDefinition* Value) { FQBEDefinition->Assign(Value); }

  String UniqueFields;
  TOracleDataSet* Master() const { return FMaster; }
  void SetMaster(TOracleDataSet* Value);
  const String& MasterFields() const { return FMasterFields; }
  void SetMasterFields(const String& Value);
  const String& DetailFields() const { return FDetailFields; }
  void SetDetailFields(const String& Value);
  bool ReadOnly = false;
  TLockingModeOptions LockingMode = lmCheckImmediate;
  bool QueryAllRecords = true;
  bool CountAllRecords = false;
  bool EnforceConstraints() const { return FOracleDictionary->EnforceConstraints; }
  void SetEnforceConstraints(bool Value);
  TRefreshModeOptions RefreshMode() const { return rmObsolete; }
  void SetRefreshMode(TRefreshModeOptions Value);
  TRefreshOptions RefreshOptions;
  const String& UpdatingTable() const { return FUpdatingTable; }
  void SetUpdatingTable(const String& Value);
  bool CommitOnPost = true;
  bool CachedUpdates = false;
  bool QBEMode() const { return FQBEMode; }
  // On a closed dataset only stored (the example shows at opening); on an
  // open one True enters and False abandons query-by-example mode.
  void SetQBEMode(bool Value);
  bool DesignActivation = false;
  void SetActive(bool Value) override;

  TTranslateMessageEvent OnTranslateMessage;
  TOracleDataSetEvent BeforeQuery, AfterQuery;
  TOracleDataSetEvent BeforeQBE, AfterQBE;
  TCancelQBEEvent OnCancelQBE;
  TApplyRecordEvent OnApplyRecord;
  TAfterFetchRecordEvent AfterFetchRecord;
  TOracleDataSetEvent AfterRefreshRecord;

  // Bind variables of the internal query.
  void DeclareVariable(const String& Name, Integer VariableType) { FQuery->DeclareVariable(Name, VariableType); }
  void SetVariable(const String& Name, const Variant& Value) { FQuery->SetVariable(Name, Value); }
  Variant GetVariable(const String& Name) const { return FQuery->GetVariable(Name); }
  void DeleteVariables() { FQuery->DeleteVariables(); }
  Integer VariableCount() const { return FQuery->VariableCount(); }
  String VariableName(Integer Index) const { return FQuery->VariableName(Index); }
  Integer VariableType(Integer Index) const { return FQuery->VariableType(Index); }
  Integer VariableIndex(const String& Name) const { return FQuery->VariableIndex(Name); }

  // The ROWID stored with the current record; empty without one.
  String RowId();
  // The Oracle external type of the column behind Field.
  Integer OracleFieldType(TField* Field) const;
  bool IsCursorDataSet() const;
  // Select-list index of the ROWID column, -1 without one.
  Integer RowIdFieldIndex() const;
  bool HasRowId() const { return FRowIdColumn >= 0; }
  TOracleQuery* InternalQuery() const { return FQuery; }
  // The query that delivers the rows (the cursor query of a cursor dataset).
  TOracleQuery* RowQuery() const { return FRowQuery; }
  // The query for every statement that is not the dataset's select; made on
  // first use, freed at close.
  TOracleQuery* AuxiliaryQuery(bool NoDebug = false);
  // Table that generated changes go to: UpdatingTable, else the first table
  // after FROM in the SQL (upper case, without quotes); cached.
  String GetUpdatingTable();
  Integer InstanceNumber() const { return FInstanceNumber; }

  // Record store access for the editing, QBE and master/detail code.
  TRecordDataList* Records() const { return FRecords.get(); }
  // The whole record: header, data part and calculated area.
  Integer FullRecordSize() const { return FRecordSize; }
  Integer DataPartSize() const { return FDataSize; }
  TExtraFieldInfo* ExtraFieldInfo(Integer FieldNo) const;
  TBlobList* EditBlobs() const { return FEditBlobs.get(); }
  TCollection* ChangeLog() const { return FChangeLog.get(); }
  // A new, empty entry at the end of the change log.
  TChangeLogItem* AddChangeLogItem();
  // Whether a change-log entry belongs to the master's current record.
  bool ChangeLogItemRelevant(const TChangeLogItem* Item) const;
  TRecordBuffer AllocRecord() { return AllocRecordBuffer(); }
  void FreeRecord(TRecordBuffer& Record) { FreeRecordBuffer(Record); }
  // The buffer fields read in the current state; nil for none.
  TRecordBuffer ActiveRecordBuffer() const;
  Integer CurrentIndex() const { return FCurrent; }
  // Visible index of the record with Id, -1 when absent.
  Integer FindRecordById(Integer Id) const;
  bool IsFiltered() const { return Filtered() && !FUndoing; }
  bool HasBlobFields() const;
  bool HasDefaultExpressions() const;
  // A blob list with one blob per data or internal-calculated blob field.
  TBlobList* CollectBlobFields() const;
  String TrimStringValue(const String& Value) const;
  bool DoApplyRecord(Char Action, String& NewRowId);
  // Fetches one more visible row into the store; false when none came.
  bool FetchRecord();
  // Counts the rows of the select on the server.
  Integer CountQueryHits();
  // Master/detail coupling: the record ID of the current record (-1 for
  // none or a new one), the detail's variables from the master's fields,
  // re-querying the details whose master record changed, and posting their
  // pending edits before this dataset moves.
  Integer CurrentRecordId() const;
  bool MasterNotPositioned() const;
  void SetDetailVariables();
  void RefreshDetails(bool Reset);
  void PostDetails();
  void DataEvent(TDataEvent Event, NativeInt Info) override;
  // A master's moves refresh its details through DataEvent; without details they need not call it.
  void DetailsChanged() { FMovesReachOnlySources = FDetails->Count() == 0; }
  // Commit or savepoint rules around posts and locks.
  void PostCompletion(bool Force = false);
  void CancelCompletion();
  bool SetLockSavepoint();
  void ReleaseLock();

  // Editing and locking. Locks, checks and refreshes go by the row's
  // ROWID; Record nil means the active record.
  void Post() override;
  // Refuses in query-by-example mode.
  void CheckNotQBEMode() const;
  void LockRefreshCheckRecord(bool Lock, bool Check, TRecordBuffer Record, bool AllFields, bool Refresh);
  void LockCheck(bool CheckOnly);
  void PostRecord();
  // Action is "A lock, refresh or check", "An update" or "A delete".
  void CheckRowId(const String& Action, const String& RowId) const;
  bool FieldChanged(TField* Field);
  // The stored row takes the values of the query's row that differ.
  bool RefreshFieldsFromQuery(TOracleQuery* Query);
  bool RecordChangedOnServer(TOracleQuery* Query);
  bool FieldEqualsValue(TField* Field, const Variant& Value);
  void StoreEditedRecord(TRecordBuffer Buffer, Integer VisibleIndex);
  void PostRecordSQL();
  // The dictionary information of the updating table, kept by the session.
  TOracleTableInfo* GetTableInfo();
  // Master/detail: the master's key fields stay read-only while a detail
  // holds rows (Unprotect: editable for a new master record).
  void ProtectMasterKeys(bool Unprotect);
  // Whether a record of this detail belongs to the master's current record.
  bool DetailMatchesMaster(TRecordBuffer Record);
  // At design time: the key fields and the WHERE clause from the foreign key.
  void ConfigureMasterDetail();

  // The change log: kept under CachedUpdates and while a provider
  // transaction is open. LogChange is the entry point of posts and deletes
  // (VisibleIndex is where the row stands; Kind "I", "U" or "D").
  bool LoggingActive() const;
  void LogChange(TRecordBuffer OldRecord, TRecordBuffer NewRecord, Integer VisibleIndex, Integer RecordId, Char Kind);
  // CachedUpdates is set and the log holds changes.
  bool UpdatesPending() const;
  // Empties the log and keeps logging without CachedUpdates.
  void StartForcedLogging();
  // Forgets the logged changes: the rows stay as they are.
  void CommitChangeLog();
  // Undoes every logged change in the store, newest first, after cancelling
  // a pending edit or insert; then empties the log.
  void CancelChangeLog();
  // With CachedUpdates, a row's logged change decides.
  TUpdateStatus UpdateStatus() const override;

  // Provider support
  void PSStartTransaction() override;
  void PSEndTransaction(bool Commit) override;
  bool PSInTransaction() override { return FProviderTransaction; }
  void PSExecute() override;
  Integer PSExecuteStatement(const String& SQL, TParams* Params, TDataSet** ResultSet = nullptr) override;
  std::unique_ptr<TIndexDef> PSGetDefaultOrder() override;
  String PSGetKeyFields() override;
  TParams* PSGetParams() override;
  String PSGetQuoteChar() override { return "\""; }
  String PSGetTableName() override { return GetUpdatingTable(); }
  std::unique_ptr<TIndexDefs> PSGetIndexDefs(TIndexOptions IndexTypes) override;
  bool PSIsSQLBased() override { return true; }
  bool PSIsSQLSupported() override { return true; }
  void PSReset() override { Close(); }
  void PSSetParams(TParams* Params) override;
  void PSSetCommandText(const String& CommandText) override;
  // Runs a provider's statement, its "?" placeholders made variables of the
  // types of the columns they stand for; -1 when a placeholder's column is
  // not in this dataset's select list (nothing ran).
  Integer ExecuteProviderSQL(const String& SQL, TParams* Params);

  // Query by example
  bool CanEnterQBE(bool RaiseError);
  void EnterQBE();
  // Requery is asked of OnCancelQBE when AskRequery.
  void LeaveQBE(bool AskRequery);
  void ExecuteQBE();
  // Empties a filled example; an empty one gets the saved values back.
  void ClearQBEValues();
  // The SQL restricted by the saved example values, marked by a last line
  // "/* Modified for QBE */"; a marked text is first replaced by its base.
  void BuildQBEQuery();
  void RestoreQBEQuery();

  // Searching the fetched rows, fetching further ones as needed. Options
  // are the sr* bits below.
  bool SearchRecord(const String& FieldNames, const Variant& Values, Integer Options);
  bool Locate(const String& KeyFields, const Variant& KeyValues, TLocateOptions Options) override;
  Variant Lookup(const String& KeyFields, const Variant& KeyValues, const String& ResultFields) override;
  // Whether the field, or any of a ";" list, is calculated or a lookup.
  bool IsCalculatedField(const String& FieldNames) const;

  // Tables, keys and messages
  // The alias of the updating table in the SQL; empty without one.
  String GetTableAlias();
  // Owner and table behind a table name or synonym; both empty when unknown.
  void ResolveSynonym(const String& Name, String& Owner, String& Table);
  // The key columns: UniqueFields, else the table's first primary or unique key.
  void ReadKeyFields(TStrings* List);
  TStringList* KeyFields() const { return FKeyFields.get(); }
  // The ROWID of the active record found by its key values.
  String FindRowIdByKey();
  // The text shown for a failed action ("I", "U", "D", "L") with a server
  // error code: the message table's text, then OnTranslateMessage's.
  String TranslateMessage(Char Action, Integer ErrorCode, const String& Msg);

  // Overrides
  void Loaded() override;
  void SetRecNo(Integer Value) override;
  bool BookmarkValid(const TBookmark& Value) const override;
  Integer CompareBookmarks(const TBookmark& Bookmark1, const TBookmark& Bookmark2) const override;
  bool GetFieldData(TField* Field, void* Buffer) override;
  void SetFieldData(TField* Field, const void* Buffer) override;
  TStream* CreateBlobStream(TField* Field, TBlobStreamMode Mode) override;
  void CloseBlob(TField* Field) override;
  void SetFiltered(bool Value) override;
  void SetFilterOptions(TFilterOptions Value) override;
  void SetBlockReadSize(Integer Value) override;
  TDataSource* DataSource() const override;
  // True when there is no compiled filter, else the compiled filter's answer.
  virtual bool EvaluateFilter();

protected:
  // The internal query, made by the constructor (which, being the base's,
  // reaches only this class's version).
  virtual TOracleQuery* CreateInternalQuery();

  void InternalOpen() override;
  void InternalClose() override;
  bool IsCursorOpen() const override { return FRecords != nullptr; }
  void InternalInitFieldDefs() override;
  TRecordBuffer AllocRecordBuffer() override;
  void FreeRecordBuffer(TRecordBuffer& Buffer) override;
  Integer GetRecordSize() const override { return FDataSize; }
  TGetResult GetRecord(TRecordBuffer Buffer, TGetMode GetMode, bool DoCheck) override;
  void InternalFirst() override { FCurrent = -1; }
  void InternalLast() override;
  void GetBookmarkData(TRecordBuffer Buffer, void* Data) const override;
  void SetBookmarkData(TRecordBuffer Buffer, const void* Data) override;
  TBookmarkFlag GetBookmarkFlag(TRecordBuffer Buffer) const override;
  void SetBookmarkFlag(TRecordBuffer Buffer, TBookmarkFlag Value) override;
  void InternalGotoBookmark(const void* Bookmark) override;
  void InternalSetToRecord(TRecordBuffer Buffer) override;
  void InternalInitRecord(TRecordBuffer Buffer) override;
  void InternalEdit() override;
  void InternalCancel() override;
  void InternalPost() override;
  void InternalDelete() override;
  void InternalAddRecord(TRecordBuffer Buffer, bool Append) override;
  void InternalRefresh() override;
  Integer GetRecordCount() override;
  Integer GetRecNo() override;
  void SetFilterText(const String& Value) override;
  void CalculateFields(TRecordBuffer Buffer) override;
  void ClearCalcFields(TRecordBuffer Buffer) override;
  bool GetCanModify() const override;
  void DoAfterCancel() override;
  void DoBeforeCancel() override;
  void DoAfterInsert() override;
  void DoBeforeInsert() override;
  void DoOnNewRecord() override;
  void DoBeforeScroll() override;
  // Refused in query-by-example mode before the example record is touched.
  void DoBeforeRefresh() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  friend class TRecordDataList;
  friend class TOracleBlobStream;
  friend class TChangeLogItem;

  void ReopenIfActive();
  void ExecuteQuery();
  void FetchAll();
  // The rows of the plain case, straight into the store, until the last.
  void FetchPlainRows();
  enum class TDecodeWay : std::uint8_t { General, Double, Int32, DateTime, Text };
  static TDecodeWay DecodeWayOf(Integer Type, TFieldType DataType, Integer Size, bool Blob);
  // How each stored field is read from a fetched row; made at open.
  struct TDecodeStep {
    TField* Field;
    Integer Column;
    Integer Offset;  // of the field's slot in the record
    Integer Size;
    TFieldType DataType;
    bool Blob;
    const TFieldData* Data;  // of the row query's fields FPlanFieldsSet, once read
    TDecodeWay Way = TDecodeWay::General;  // settled with Data
  };
  // The session's text preferences, read once a row.
  struct TDecodeText {
    bool Trim, ConvertCRLF;
  };
  TDecodeText DecodeTextNow() const;
  void DecodeRow(TRecordBuffer Record, const TDecodeText& Text);
  // Count rows of the block from its row FirstRow on into as many records one after another
  // from First, a column at a time, when the plan has only the ways read in place; false, with
  // nothing stored, when a date needs the general way (which may raise), so that the rows go
  // one at a time.
  bool DecodeBlock(TRecordBuffer First, Integer Count, std::size_t FirstRow, const TDecodeText& Text);
  void DecodeField(const TDecodeStep& Step, TRecordBuffer Record, const TDecodeText& How);
  static void DecodeText(const TDecodeStep& Step, char* Slot, const char* Text, Integer Length,
                         const TDecodeText& How);
  // The plan's steps ordered by way, with where each way's steps end; settled once a set of
  // fields of the row query.
  void ResolveDecodePlan();
  std::vector<TDecodeStep> FDecodePlan;
  std::array<const TDecodeStep*, 5> FWayEnd{};
  const TOracleQuery* FPlanQuery = nullptr;
  Integer FPlanFieldsSet = 0;
  // The slot offset of each field by field number (-1 none); made at open.
  std::vector<Integer> FDataOffsets;
  bool TestFilter(TRecordBuffer Record);
  // Counts a filled fetch slot into the store; true when it is visible.
  bool StoreFetched(TRecordBuffer Record);
  TChangeLogItem* UnplacedInsert(bool AnyIndex) const;
  TChangeLogItem* LoggedRowId(const String& RowId) const;
  void Refilter();
  void CompileFilter();
  void PrepareColumns();
  void ApplyDictionaryOptions();
  void ComputeRecordSize();
  char* SlotOf(TRecordBuffer Record, const TField* Field) const;
  TRecordBuffer StoredRecordAt(Integer Index) const;
  void FreeStatements();
  void NextSequenceValue();
  // Editing helpers
  [[noreturn]] void RaiseTranslated(Char Action, Integer Code, const String& Msg);
  [[noreturn]] void RaiseOracleError(Char Action, const EOracleError& E);
  String RecordRowId(TRecordBuffer Record) const;
  // The SQL the all-fields refresh starts from.
  String RefreshBaseSQL() const;
  void BuildRefreshSQL(TOracleQuery* Query, bool Lock, bool AllFields);
  TOracleBlob* PostedBlob(TField* Field) const;
  TChangeLogItem* LoggedRecordId(Integer Id) const;
  // Logged inserts at or after Position (all records) move by By.
  void ShiftLoggedInserts(Integer Position, Integer By);
  void UndoChangeLogItem(TChangeLogItem* Item);
  // The primary and unique keys of the updating table from the dictionary:
  // each constraint's name, kind, ";"-joined columns and whether the select
  // list holds every one of them.
  struct TTableKey {
    String Name;
    bool Primary = false;
    String Fields;
    bool Selected = true;
  };
  std::vector<TTableKey> TableKeys();
  void ReadKeyFieldsAtOpen();
  void ReleaseLockQuietly();
  // A detail's rows changed: the master protects its keys anew.
  void TellMaster();
  // Runs Body with the fields reading Record (the filter state).
  void OverRecord(TRecordBuffer Record, const std::function<void()>& Body);
  // Declares in Query every variable of its text that the dataset declares, with its value.
  void CopyVariablesInto(TOracleQuery* Query) const;
  // Query by example helpers: the example record shown; the saved values put
  // into it; the conditions of the saved values (or of the example record's
  // fields) with their variables declared in Target; the SQL without the
  // example's rewrite.
  void ShowExampleRecord();
  void RecallQBEValues();
  String QBEConditions(TOracleQuery* Target, bool FromExample);
  String QBEBaseText() const;
  // Shows a stored record to the fields through the filter buffer while it lives.
  class TRecordView;
  // The stored record that matches, nil when none.
  TRecordBuffer FindMatchingRecord(const String& FieldNames, const Variant& Values, Integer Options);

  TOracleQuery* FQuery = nullptr;
  TOracleQuery* FRowQuery = nullptr;
  std::unique_ptr<TOracleQuery> FAuxQuery;
  std::unique_ptr<TOracleQuery> FCursorQuery;
  Integer FInstanceNumber = 0;
  bool FPendingActivation = false;
  bool FOwnQueryExecuted = false;
  std::unique_ptr<TList> FDetails;
  std::unique_ptr<TSequenceField> FSequenceField;
  std::unique_ptr<TOracleDictionary> FOracleDictionary;
  std::unique_ptr<TQBEDefinition> FQBEDefinition;
  std::unique_ptr<TCollection> FExtraFieldInfo;
  std::unique_ptr<TStringList> FKeyFields;
  std::unique_ptr<TCollection> FChangeLog;
  std::unique_ptr<TDataSource> FOwnDataSource;
  std::unique_ptr<TMasterDataLink> FMasterLink;
  TOracleDataSet* FMaster = nullptr;
  String FMasterFields, FDetailFields;
  String FUpdatingTable, FCachedTable;
  // The SQL text the cached table was found in: the lines may change directly.
  String FCachedTableSQL;
  bool FQBEMode = false;
  // The SQL text before the last example rewrite.
  String FQBEBaseSQL;
  bool FApplyingDefaults = false;
  bool FAdjustingDetails = false;
  bool FPendingDetailRefresh = false;
  bool FUndoing = false;
  // A provider's transaction is open: changes are logged, never committed.
  bool FProviderTransaction = false;
  std::unique_ptr<TParams> FParams;
  bool FCanUpdate = false;

  std::unique_ptr<TRecordDataList> FRecords;
  Integer FRecordSize = 0;
  Integer FDataSize = 0;
  Integer FCurrent = -1;
  Integer FRecordIdCounter = 0;
  TRecordBuffer FFetchBuffer = nullptr;
  Integer FMasterRecordId = -1;
  bool FFirstRow = false;
  // No further rows for this execution (AfterFetchRecord said so, or no master row).
  bool FQueryExhausted = false;
  std::unique_ptr<TBlobList> FEditBlobs;
  TOracleFilterTest FFilterTest;
  // The record a lock, check or refresh works on: old- and new-value
  // states read it.
  TRecordBuffer FOperationRecord = nullptr;
  // The last lock set its savepoint.
  bool FLockSet = false;
  bool FCountCached = false;
  Integer FCount = 0;
  Integer FRowIdColumn = -1;
};

// A column of the dataset being filtered, read from the record the dataset's
// fields currently show. The name "NULL" reads as the empty text. An unknown
// name raises the dataset's field-not-found error when the node is first
// asked.
class TColumnExpression : public TExpression {
  DECLARE_CLASS(TColumnExpression, TExpression)
  TColumnExpression(TOracleDataSet* DataSet, const String& ColumnName) : FDataSet(DataSet), FColumnName(ColumnName) {}
  TDateTime AsDate() override;
  String AsString() override;
  double AsFloat() override;
  Integer AsInteger() override;
  bool AsBoolean() override;
  TExprType ExprType() override;

private:
  bool IsNullName() const { return FColumnName == "NULL"; }
  TField* Field();
  TOracleDataSet* FDataSet;
  String FColumnName;
  // The field found last, trusted while it is still in the dataset's list at
  // that place under that name: a filter reads it for every record.
  TField* FField = nullptr;
  Integer FFieldIndex = -1;
  String FFieldName;
};

inline bool TRecordDataList::Filtered() const { return FDataSet->IsFiltered(); }

inline Integer TRecordDataList::VisibleCount() const { return Filtered() ? FFiltered->Count() : Count(); }

inline TRecordBuffer TRecordDataList::VisibleAfter(Integer VisibleIndex) const {
  TList& List = Filtered() ? *FFiltered : const_cast<TRecordDataList&>(*this);
  const Integer Next = VisibleIndex + 1;
  return Next >= 0 && Next < List.Count() ? static_cast<TRecordBuffer>(List.List()[Next]) : nullptr;
}

inline TRecordBuffer TRecordDataList::RecordAt(Integer VisibleIndex) const {
  TList& List = Filtered() ? *FFiltered : const_cast<TRecordDataList&>(*this);
  if (VisibleIndex < 0 || VisibleIndex >= List.Count()) RecordIndexError(VisibleIndex);
  return static_cast<TRecordBuffer>(List.List()[VisibleIndex]);
}

void RegisterOracleDataClasses();
