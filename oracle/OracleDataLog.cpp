// TOracleDataSet: the change log. With cached updates (or while a provider
// transaction is open) every post and delete leaves a before- and
// after-image here, so that a re-executed query shows the changes and the
// whole log can be undone.
#include "oracle/OracleData.h"

#include <algorithm>
#include <cstring>

namespace {

TChangeLogItem* Entry(TCollection* Log, Integer Index) { return static_cast<TChangeLogItem*>(Log->Items(Index)); }

}  // namespace

bool TOracleDataSet::LoggingActive() const { return CachedUpdates || FProviderTransaction; }

bool TOracleDataSet::UpdatesPending() const { return CachedUpdates && FChangeLog->Count() > 0; }

TChangeLogItem* TOracleDataSet::LoggedRecordId(Integer Id) const {
  for (Integer I = FChangeLog->Count() - 1; I >= 0; I--) {
    TChangeLogItem* E = Entry(FChangeLog.get(), I);
    if (E->RecordId() == Id && ChangeLogItemRelevant(E)) return E;
  }
  return nullptr;
}

void TOracleDataSet::ShiftLoggedInserts(Integer Position, Integer By) {
  for (Integer I = 0; I < FChangeLog->Count(); I++) {
    TChangeLogItem* E = Entry(FChangeLog.get(), I);
    if (E->Kind == 'I' && E->Index >= Position && ChangeLogItemRelevant(E)) E->Index += By;
  }
}

void TOracleDataSet::LogChange(TRecordBuffer OldRecord, TRecordBuffer NewRecord, Integer VisibleIndex,
                               Integer RecordId, Char Kind) {
  if (!LoggingActive()) return;
  Integer Position = IsFiltered() ? FRecords->ToAllIndex(VisibleIndex) : VisibleIndex;
  Integer Id = OldRecord ? RecordHeader(OldRecord)->RecordId : RecordId;
  if (TChangeLogItem* E = LoggedRecordId(Id)) {
    if (Kind == 'U' && (E->Kind == 'I' || E->Kind == 'U')) {
      E->SetNewRecord(NewRecord);
      E->SetRecordId(Id);
    } else if (Kind == 'D' && E->Kind == 'I') {
      delete E;
      // The row leaves the store all the same: later inserts move up.
      ShiftLoggedInserts(Position, -1);
    } else if (Kind == 'D' && E->Kind == 'U') {
      E->SetNewRecord(nullptr);
      E->Kind = 'D';
      ShiftLoggedInserts(Position, -1);
    }
    return;
  }
  if (Kind == 'D') ShiftLoggedInserts(Position, -1);
  // The new row itself already stands at Position.
  if (Kind == 'I') ShiftLoggedInserts(Position, +1);
  TChangeLogItem* E = AddChangeLogItem();
  E->Kind = Kind;
  E->SetOldRecord(OldRecord);
  E->SetNewRecord(NewRecord);
  E->SetRecordId(Id);
  E->Index = Position;
}

void TOracleDataSet::UndoChangeLogItem(TChangeLogItem* Item) {
  if (!Item->Placed) return;
  // Record takes the old image with its blob list; the image goes.
  auto TakeOver = [this, Item](TRecordBuffer Record) {
    std::memcpy(Record, Item->OldRecord, std::size_t(FRecordSize));
    RecordHeader(Item->OldRecord)->Blobs = nullptr;
    Item->SetOldRecord(nullptr);
  };
  switch (Item->Kind) {
    case 'D': {
      if (Item->OldRecord == nullptr) return;
      // Back at its place in the store; under a filter it is shown again if it passes.
      TRecordBuffer Record = FRecords->InsertRecord(std::max(Item->Index, Integer(0)), false);
      TakeOver(Record);
      RecordHeader(Record)->BookmarkFlag = bfCurrent;
      if (Filtered() && TestFilter(Record)) FRecords->InsertFiltered(Record, false);
      break;
    }
    case 'I': {
      Integer At = FindRecordById(Item->RecordId());
      if (At >= 0) FRecords->DeleteRecord(At, true);
      break;
    }
    case 'U': {
      if (Item->OldRecord == nullptr) return;
      Integer At = FindRecordById(Item->RecordId());
      if (At < 0) return;
      TRecordBuffer Record = FRecords->RecordAt(At);
      FRecords->FreeRecordBlobs(Record);
      TakeOver(Record);
      RecordHeader(Record)->BookmarkFlag = bfCurrent;
      break;
    }
    default:
      break;
  }
}

void TOracleDataSet::StartForcedLogging() {
  FChangeLog->Clear();
  FProviderTransaction = true;
}

void TOracleDataSet::CommitChangeLog() {
  FChangeLog->Clear();
  FProviderTransaction = false;
  DataEvent(deDataSetChange, 0);
}

void TOracleDataSet::CancelChangeLog() {
  // A closed dataset, or one showing its example record, has no logged rows in its store.
  if (!Active() || FRecords == nullptr || FQBEMode) {
    FChangeLog->Clear();
    FProviderTransaction = false;
    return;
  }
  if (State() == dsEdit || State() == dsInsert) Cancel();
  FUndoing = true;
  try {
    for (Integer I = FChangeLog->Count() - 1; I >= 0; I--) UndoChangeLogItem(Entry(FChangeLog.get(), I));
  } catch (...) {
    FUndoing = false;
    throw;
  }
  FUndoing = false;
  FChangeLog->Clear();
  FProviderTransaction = false;
  FCurrent = std::min(FCurrent, FRecords->VisibleCount() - 1);
  TellMaster();
  Resync({});
  DataEvent(deDataSetChange, 0);
}

TUpdateStatus TOracleDataSet::UpdateStatus() const {
  if (!Active() || IsEmpty()) return usUnmodified;
  if (State() == dsInsert) return usInserted;
  if (CachedUpdates && ActiveBuffer() && RecordHeader(ActiveBuffer())->BookmarkFlag == bfCurrent)
    if (TChangeLogItem* E = LoggedRecordId(RecordHeader(ActiveBuffer())->RecordId)) {
      switch (E->Kind) {
        case 'D': return usDeleted;
        case 'I': return usInserted;
        case 'U': return usModified;
        default: break;
      }
    }
  return State() == dsEdit ? usModified : usUnmodified;
}
