/*
 * Implements a dataset that runs an Oracle query and keeps the fetched rows in a memory store,
 * together with its filter, blobs, change log and master/detail links. InternalOpen describes the
 * columns, lays out the record, creates the store and runs the query; GetRecord then fetches
 * further rows as they are asked for, or FetchAll takes them in one go. A record is a header, one
 * slot per data field (a null flag byte and the value) and the calculated fields; blob values hang
 * on the header in a list of their own. The slot offsets must be known before the store exists,
 * since its chunks are cut into records of that size. FCurrent is the position among the visible
 * records, while bookmarks hold record ids.
 */
#include "oracle/OracleData.h"

#include "platform/LargeBlocks.h"
#include "platform/Streaming.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

TOracleMessageHook OracleMessageHook = nullptr;

// Without a hook the text is dropped, so a caller cannot rely on the message being seen.
void OracleShowMessage(const String& Text) {
  if (OracleMessageHook) OracleMessageHook(Text);
}

namespace {

// Dots, quotes and @ count as part of a name, so OWNER.TABLE@LINK is one word and a keyword inside
// a qualified name is not found by FindSQLWord. Bytes from 128 up count as letters.
bool IsIdentChar(unsigned char C) {
  return std::isalnum(C) || C == '_' || C == '$' || C == '#' || C == '"' || C == '.' || C == '@' || C >= 128;
}

bool IsDataKind(const TField* F) { return F->FieldKind() == fkData || F->FieldKind() == fkInternalCalc; }

// Records are allocated 8-aligned; chunks put their 12-byte header 4 bytes
// into the block so that the slots after it are aligned too.
TRecordBuffer AllocAligned(std::size_t Size) {
  return static_cast<TRecordBuffer>(::operator new(Size, std::align_val_t(8)));
}
// Aligned memory has to be released with the same alignment it was allocated with, so the two
// functions belong together.
void FreeAligned(void* P) { ::operator delete(P, std::align_val_t(8)); }

constexpr Integer ChunkHeaderSize = 12;

// Three 4-byte numbers, matching ChunkHeaderSize. The header starts 4 bytes into the block and the
// first slot at 4 + 12 = 16, a multiple of 8. Capacity and Used count records, not bytes.
struct TChunkHeader {
  std::int32_t Capacity;
  std::int32_t Used;
  // The block's bytes: a large block's (platform/LargeBlocks.h), or a kept block's step.
  std::int32_t Bytes;
};

// Records that fit a large block after its chunk header.
Integer LargeChunkCapacity(Integer RecordSize) {
  return Integer((LargeBlockSize - 4 - ChunkHeaderSize) / std::size_t(RecordSize));
}

TChunkHeader ReadChunk(const char* Chunk) {
  TChunkHeader H;
  std::memcpy(&H, Chunk, sizeof H);
  return H;
}
void WriteChunk(char* Chunk, const TChunkHeader& H) { std::memcpy(Chunk, &H, sizeof H); }

}  // namespace

// ---------------------------------------------------------------------------
// SQL text helpers

namespace OracleSQL {

// Copies the text without its comments and trims it. A literal or comment that is not closed runs
// to the end of the text. A doubled quote needs no special care: 'it''s' is copied as two literals
// that touch.
String StripSQLComments(const String& SQL) {
  String Result;
  Result.reserve(SQL.size());
  std::size_t I = 0, N = SQL.size();
  while (I < N) {
    char C = SQL[I];
    if (C == '\'' || C == '"') {
      // A literal or quoted name is copied whole: comment marks inside it are text.
      std::size_t End = SQL.find(C, I + 1);
      End = End == String::npos ? N : End + 1;
      Result.append(SQL, I, End - I);
      I = End;
    } else if (C == '/' && I + 1 < N && SQL[I + 1] == '*') {
      std::size_t End = SQL.find("*/", I + 2);
      I = End == String::npos ? N : End + 2;
    } else if (C == '-' && I + 1 < N && SQL[I + 1] == '-') {
      std::size_t End = SQL.find("\r\n", I + 2);
      if (End == String::npos) {
        // A comment on a line ended by a bare line feed still ends there.
        End = SQL.find('\n', I + 2);
        I = End == String::npos ? N : End + 1;
      } else {
        I = End + 2;
      }
    } else {
      Result += C;
      I++;
    }
  }
  return Trim(Result);
}

// Upper-cases the text and blanks out what lies in quotes or parentheses, keeping the length so
// that positions found here are valid in the original. "from (select 1) where x='y'" becomes "FROM
// (________) WHERE X='_'".
String MaskNestedText(const String& SQL) {
  String Result = UpperCase(SQL);
  Integer Depth = 0;
  bool Quoted = false;
  for (char& C : Result) {
    if (C == '\'') {
      Quoted = !Quoted;
    } else if (!Quoted && C == '(') {
      Depth++;
    } else if (!Quoted && C == ')') {
      // A stray closing parenthesis does not take the depth below zero, which would upset the rest
      // of the text.
      if (Depth > 0) Depth--;
    } else if (Quoted || Depth > 0) {
      C = '_';
    }
  }
  return Result;
}

// Returns the 1-based position of a whole word, or 0. The space put in front shifts the text by
// one: in "a where b" the match " WHERE " starts at 2 of the padded text, and the result is 3.
Integer FindSQLWord(const String& Word, const String& Text) {
  String T = " " + UpperCase(Text) + " ";
  // Line breaks, commas and parentheses all become spaces, so a word may be bounded by any of
  // them.
  for (char& C : T)
    if (!IsIdentChar(static_cast<unsigned char>(C))) C = ' ';
  std::size_t P = T.find(" " + UpperCase(Word) + " ");
  return P == String::npos ? 0 : Integer(P) + 1;
}

// "select * from t where a=1 order by b" gives the head "select * from t", the condition "a=1" and
// the tail "order by b". With a GROUP outside parentheses the keyword is "having", and the where
// clause stays in the head. Keyword is set even when there is no condition, so that a caller can
// add one.
void SplitWhereClause(const String& SQL, String& Head, String& Keyword, String& Condition, String& Tail) {
  String Text = StripSQLComments(SQL);
  String Masked = MaskNestedText(Text);
  Keyword = FindSQLWord("GROUP", Masked) == 0 ? "where" : "having";
  Integer P = FindSQLWord(Keyword, Masked);
  Integer Q = FindSQLWord("ORDER", Masked);
  if (Q == 0) Q = FindSQLWord("FOR", Masked);
  // Without ORDER or FOR the tail starts one past the end, which makes it empty.
  if (Q == 0) Q = Integer(Text.size()) + 1;
  Tail = Trim(Text.substr(std::size_t(Q - 1)));
  if (P > 0 && P < Q) {
    Head = Trim(Text.substr(0, std::size_t(P - 1)));
    std::size_t From = std::size_t(P - 1 + Integer(Keyword.size()));
    Condition = Trim(Text.substr(From, std::size_t(Q - 1) - From));
  } else {
    Head = Trim(Text.substr(0, std::size_t(Q - 1)));
    Condition.clear();
  }
}

}  // namespace OracleSQL

// ---------------------------------------------------------------------------
// Blobs

IMPLEMENT_CLASS(TOracleBlob, p) {}
IMPLEMENT_CLASS(TBlobList, p) {}

void TOracleBlob::Clear() {
  delete[] Data;
  Data = nullptr;
  Size = 0;
}

// Takes a copy of the bytes. The old value is freed first, so Bytes must not point into this
// blob's own data. A count of zero or less leaves the blob empty.
void TOracleBlob::SetData(const void* Bytes, Integer Count) {
  Clear();
  if (Count <= 0) return;
  Data = new char[std::size_t(Count)];
  std::memcpy(Data, Bytes, std::size_t(Count));
  Size = Count;
}

TOracleBlob* TBlobList::Add(TField* Field) {
  auto* B = AddItem<TOracleBlob>();
  B->Field = Field;
  return B;
}

// Entries are matched by field object, not by name; null means that the list has no entry for the
// field.
TOracleBlob* TBlobList::BlobByField(const TField* Field) const {
  for (Integer I = 0; I < Count(); I++)
    if (Items(I)->Field == Field) return Items(I);
  return nullptr;
}

// A deep copy: both lists own their bytes afterwards. This list is emptied first, so it must not
// be its own source; a null source leaves it empty.
void TBlobList::Copy(const TBlobList* Source) {
  Clear();
  if (Source == nullptr) return;
  for (Integer I = 0; I < Source->Count(); I++) {
    TOracleBlob* S = Source->Items(I);
    TOracleBlob* B = Add(S->Field);
    B->SetData(S->Data, S->Size);
  }
}

// ---------------------------------------------------------------------------
// Record store

IMPLEMENT_CLASS(TExtraFieldInfo, p) {}
IMPLEMENT_CLASS(TRecordDataList, p) {}

TRecordDataList::TRecordDataList(TOracleDataSet* DataSet) : FDataSet(DataSet), FFiltered(std::make_unique<TList>()) {}

TRecordDataList::~TRecordDataList() { ClearRecords(); }

Integer TRecordDataList::ChunkCapacity(Integer Index) const {
  return ReadChunk(static_cast<const char*>(FChunks.Items(Index))).Capacity;
}

Integer TRecordDataList::ChunkUsed(Integer Index) const {
  return ReadChunk(static_cast<const char*>(FChunks.Items(Index))).Used;
}

// Inline: every fetched row takes a slot here; a new chunk is made out of line.
[[gnu::always_inline]] inline TRecordBuffer TRecordDataList::NextFreeSlot() {
  // Hands out the next slot without taking it. It counts as used only once AppendSlot or
  // InsertRecord raises Used, so a row that is given up simply leaves its slot for the next call.
  const Integer Size = FDataSet->FullRecordSize();
  char* Last = FLastChunk;
  if (Last != nullptr) {
    TChunkHeader H = ReadChunk(Last);
    if (H.Used < H.Capacity) return Last + ChunkHeaderSize + std::size_t(H.Used) * std::size_t(Size);
  }
  Last = NewChunk(Size);
  return Last + ChunkHeaderSize;
}

// With 1000 records stored and a read buffer of 25, the wanted size is max(500, 26) = 500 records;
// the first chunk of an empty store gets 26.
char* TRecordDataList::NewChunk(Integer Size) {
  // Chunks grow with the store; once one would pass half a large block the
  // store goes on in large blocks. Both kinds are kept when the store is
  // cleared, so that the next open writes into memory already in place.
  Integer N = std::max(Count() / 2, FDataSet->ReadBuffer() + 1);
  // Comes out as 0 when a single record is larger than a large block; the test below then takes a
  // kept block.
  Integer LargeN = LargeChunkCapacity(Size);
  char* Block;
  if (LargeN > 0 && N >= LargeN / 2) {
    // The chunk begins 4 bytes into the block, and ClearRecords subtracts the same 4 before it
    // gives the block back.
    Block = static_cast<char*>(AllocLargeBlock()) + 4;
    WriteChunk(Block, TChunkHeader{LargeN, 0, std::int32_t(LargeBlockSize)});
  } else {
    const std::size_t Bytes = std::size_t(N) * std::size_t(Size) + ChunkHeaderSize + 4;
    Block = static_cast<char*>(AllocKeptBlock(Bytes)) + 4;
    // The header remembers the block's step because FreeKeptBlock is later given that size.
    WriteChunk(Block, TChunkHeader{N, 0, std::int32_t(KeptBlockStep(Bytes))});
  }
  FChunks.Add(Block);
  FLastChunk = Block;
  return Block;
}

// Record must be the slot that NextFreeSlot has just returned; with another pointer the chunk's
// count and the list would no longer agree.
[[gnu::always_inline]] inline void TRecordDataList::AppendSlot(TRecordBuffer Record) {
  char* Last = FLastChunk;
  TChunkHeader H = ReadChunk(Last);
  H.Used++;
  WriteChunk(Last, H);
  // Every fetched row comes here; the store has no use for the list's notification.
  FList.push_back(Record);
}

// Offers neighbouring slots for several rows at once, without taking them. With room for 26
// records, 20 used and N = 25, Count becomes 6, and the caller asks again for the rest. Count is
// at least 1, whatever N is.
TRecordBuffer TRecordDataList::FreeSlots(Integer N, Integer& Count) {
  const Integer Size = FDataSet->FullRecordSize();
  char* Last = FLastChunk;
  if (Last == nullptr || ReadChunk(Last).Used >= ReadChunk(Last).Capacity) Last = NewChunk(Size);
  const TChunkHeader H = ReadChunk(Last);
  Count = std::max(1, std::min(N, H.Capacity - H.Used));
  return Last + ChunkHeaderSize + std::size_t(H.Used) * std::size_t(Size);
}

// Takes the first K slots that FreeSlots returned, so K must not exceed the Count it reported. The
// list gets one pointer per record, a record size apart.
void TRecordDataList::AppendSlots(TRecordBuffer First, Integer K) {
  char* Last = FLastChunk;
  TChunkHeader H = ReadChunk(Last);
  H.Used += K;
  WriteChunk(Last, H);
  const std::size_t Size = std::size_t(FDataSet->FullRecordSize());
  const std::size_t At = FList.size();
  FList.resize(At + std::size_t(K));
  for (Integer I = 0; I < K; ++I) FList[At + std::size_t(I)] = First + std::size_t(I) * Size;
}

// The slot comes from the end of the last chunk wherever the record is inserted; only the lists
// carry the order. Index counts visible records when Visible is set and a filter is on, otherwise
// stored ones, and an index out of range appends. The slot's bytes are not initialised here, so
// the caller has to fill them.
TRecordBuffer TRecordDataList::InsertRecord(Integer Index, bool Visible) {
  TRecordBuffer Record = NextFreeSlot();
  char* Last = FLastChunk;
  TChunkHeader H = ReadChunk(Last);
  H.Used++;
  WriteChunk(Last, H);
  if (Visible && Filtered()) {
    Integer AllIndex = -1;
    if (Index >= 0 && Index < FFiltered->Count()) {
      // The neighbour's place in the store is taken from the filtered list before that list
      // changes; the new record then goes directly before the same neighbour in both lists.
      AllIndex = IndexOfRecord(static_cast<TRecordBuffer>(FFiltered->Items(Index)));
      FFiltered->Insert(Index, Record);
      FFilteredAt.Lower(Index);
    } else {
      FFiltered->Add(Record);
    }
    if (AllIndex >= 0) {
      Insert(AllIndex, Record);
      FAllAt.Lower(AllIndex);
    } else {
      Add(Record);
    }
  } else if (Index >= 0 && Index < Count()) {
    Insert(Index, Record);
    FAllAt.Lower(Index);
  } else {
    Add(Record);
  }
  return Record;
}

// Removes the record from the lists and frees its blobs. Its slot stays occupied until
// ClearRecords, since the chunk's count is not lowered. Index counts visible records when Visible
// is set, otherwise stored ones.
void TRecordDataList::DeleteRecord(Integer Index, bool Visible) {
  Integer AllIndex = Index;
  if (Visible) {
    if (Filtered()) {
      AllIndex = IndexOfRecord(static_cast<TRecordBuffer>(FFiltered->Items(Index)));
      FFiltered->Delete(Index);
      FFilteredAt.Lower(Index);
    } else if (Integer At = FilteredIndexOf(static_cast<TRecordBuffer>(Items(Index))); At >= 0) {
      FFiltered->Delete(At);
      FFilteredAt.Lower(At);
    }
  }
  TRecordBuffer Record = static_cast<TRecordBuffer>(Items(AllIndex));
  FreeRecordBlobs(Record);
  Delete(AllIndex);
  FAllAt.Lower(AllIndex);
}

// The blob lists go first, because their pointers lie in the records and the records lie in the
// blocks freed further down. Afterwards no record pointer taken from the store may be used.
void TRecordDataList::ClearRecords() {
  Pointer* Records = List();
  for (Integer I = 0, N = Count(); I < N; I++) {
    auto* H = RecordHeader(static_cast<TRecordBuffer>(Records[I]));
    if (H->Blobs) FreeRecordBlobs(static_cast<TRecordBuffer>(Records[I]));
  }
  // At once rather than record by record: the store has no use for the list's notifications.
  FList.clear();
  FList.shrink_to_fit();
  for (Integer I = FChunks.Count() - 1; I >= 0; I--) {
    char* Block = static_cast<char*>(FChunks.Items(I));
    // The size in the header tells the two kinds of block apart, so it has to be read before the
    // block is released.
    const std::size_t Bytes = std::size_t(ReadChunk(Block).Bytes);
    if (Bytes == LargeBlockSize) FreeLargeBlock(Block - 4);
    else FreeKeptBlock(Block - 4, Bytes);
  }
  FChunks.Clear();
  FLastChunk = nullptr;
  FAllAt = TPositions();
  ClearFiltered();
}

void TRecordDataList::ClearFiltered() {
  FFiltered->Clear();
  FFilteredAt = TPositions();
}

// Asks the list for the bad index so that the list raises its own error, which is shown and passed
// on. The last line covers an index that the list accepts.
void TRecordDataList::RecordIndexError(Integer VisibleIndex) const {
  try {
    Filtered() ? FFiltered->Items(VisibleIndex) : Items(VisibleIndex);
  } catch (EListError& E) {
    OracleShowMessage(E.Message());
    throw;
  }
  throw EListError("List index out of bounds (" + IntToStr(VisibleIndex) + ")");
}

// Turns a visible position into a store position. Negative values pass through, and a position
// past the filtered list becomes the store's count, that is, the end.
Integer TRecordDataList::ToAllIndex(Integer VisibleIndex) const {
  if (!Filtered() || VisibleIndex < 0) return VisibleIndex;
  if (VisibleIndex >= FFiltered->Count()) return Count();
  return IndexOfRecord(static_cast<TRecordBuffer>(FFiltered->Items(VisibleIndex)));
}

// Gives -1 for a position outside the store as well as for a record that the filter hides.
Integer TRecordDataList::ToFilteredIndex(Integer AllIndex) const {
  if (AllIndex < 0 || AllIndex >= Count()) return -1;
  return FilteredIndexOf(static_cast<TRecordBuffer>(Items(AllIndex)));
}

// The record must be in the store already, since its place there decides its place here. Append
// skips the search and is meant for a record stored after the filtered ones.
void TRecordDataList::InsertFiltered(TRecordBuffer Record, bool Append) {
  Integer Existing = FilteredIndexOf(Record);
  if (Existing >= 0) throw Exception("BUG: Duplicate record in filtered list (" + IntToStr(Existing) + ")");
  if (Append) {
    AppendFiltered(Record);
    return;
  }
  // The filtered list keeps the store's order: before the first filtered record stored after this one.
  Integer AllIndex = IndexOfRecord(Record);
  // Binary search for the first filtered record stored later. With filtered records at store
  // places 2, 5 and 9 and the new one at 6, the search ends at 2, between 5 and 9.
  Integer Low = 0, High = FFiltered->Count();
  while (Low < High) {
    Integer Mid = Low + (High - Low) / 2;
    if (IndexOfRecord(static_cast<TRecordBuffer>(FFiltered->Items(Mid))) < AllIndex) Low = Mid + 1;
    else High = Mid;
  }
  FFiltered->Insert(Low, Record);
  FFilteredAt.Lower(Low);
}

// With a filter on, the result is a position in the filtered list; -1 means that the id is not
// visible.
Integer TRecordDataList::VisibleIndexOfId(Integer Id) const {
  const TList& List = Filtered() ? *FFiltered : static_cast<const TList&>(*this);
  // Without inserts or deletes a fetched row's id is one more than its place.
  if (Id - 1 >= 0 && Id - 1 < List.Count() && RecordIdOf(static_cast<TRecordBuffer>(List.Items(Id - 1))) == Id)
    return Id - 1;
  return Locate(List, Filtered() ? FFilteredAt : FAllAt, Id, nullptr);
}

Integer TRecordDataList::RecordIdOf(TRecordBuffer Record) { return RecordHeader(Record)->RecordId; }

// The record (or the first with the id, when Record is null) in the list, by its kept position;
// numbering the list from the last position known right when it is not there, and from the
// start when that does not find it either (ids change when cached updates are undone).
Integer TRecordDataList::Locate(const TList& List, TPositions& Positions, Integer Id, TRecordBuffer Record) const {
  auto IdAt = [&](Integer I) { return RecordIdOf(static_cast<TRecordBuffer>(List.Items(I))); };
  auto Matches = [&](Integer I) {
    if (I < 0 || I >= List.Count()) return false;
    return Record ? List.Items(I) == Record : IdAt(I) == Id;
  };
  // At is indexed by record id and holds a list position, -1 when unknown. Positions may be stale,
  // which is why Matches checks a hit before it is returned.
  auto Kept = [&] { return Id >= 0 && std::size_t(Id) < Positions.At.size() ? Positions.At[std::size_t(Id)] : -1; };
  auto Number = [&](Integer From) {
    for (Integer I = From; I < List.Count(); I++) {
      Integer K = IdAt(I);
      // Negative ids cannot index the table; records that carry one are found by the plain scan at
      // the end.
      if (K < 0) continue;
      if (std::size_t(K) >= Positions.At.size()) Positions.At.resize(std::size_t(K) + 1, -1);
      std::int32_t& P = Positions.At[std::size_t(K)];
      if (!(P >= 0 && P < I && IdAt(P) == K)) P = I;  // the first of equal ids keeps its place
    }
    Positions.Valid = List.Count();
  };
  if (Id >= 0) {
    if (Matches(Kept())) return Kept();
    if (Positions.Valid < List.Count()) {
      Number(Positions.Valid);
      if (Matches(Kept())) return Kept();
    }
    Number(0);
    if (Matches(Kept())) return Kept();
    // After numbering from 0 the ids have all been seen, so a missing id is final. A given Record
    // may still be in the list when another record with the same id holds the kept place, so it is
    // searched for by pointer.
    if (!Record) return -1;
  }
  for (Integer I = 0; I < List.Count(); I++)
    if (Matches(I)) return I;
  return -1;
}

// Copies the header too, so both records then point to the same blob list and only one of them may
// free it.
void TRecordDataList::CopyRecord(TRecordBuffer Source, TRecordBuffer Target) const {
  std::memcpy(Target, Source, std::size_t(FDataSet->FullRecordSize()));
}

// Clears the pointer after the delete, so that a second call does nothing.
void TRecordDataList::FreeRecordBlobs(TRecordBuffer Record) {
  auto* H = RecordHeader(Record);
  delete H->Blobs;
  H->Blobs = nullptr;
}

// ---------------------------------------------------------------------------
// Blob stream

IMPLEMENT_CLASS(TOracleBlobStream, p) {}

// Chooses the blob to work on. Reading an unmodified field uses the record's own list; writing, or
// reading after a change, uses the dataset's edit blobs. Without an active record FOpened stays
// false, and Read and Write return 0. The field must belong to a TOracleDataSet, as the cast is
// not checked.
TOracleBlobStream::TOracleBlobStream(TBlobField* Field, TBlobStreamMode Mode)
    : FField(Field), FDataSet(static_cast<TOracleDataSet*>(Field->DataSet())), FMode(Mode) {
  FBuffer = FDataSet->ActiveRecordBuffer();
  if (FBuffer == nullptr) return;
  TDataSetState State = FDataSet->State();
  bool Editing = State == dsEdit || State == dsInsert;
  if (Mode == bmRead && !Field->Modified()) {
    TBlobList* Own = RecordHeader(FBuffer)->Blobs;
    FBlob = Own ? Own->BlobByField(Field) : nullptr;
  } else {
    // A field that is already modified may be opened for writing outside edit and insert; an
    // unmodified one may not.
    if (Mode != bmRead && !Field->Modified() && !Editing)
      DatabaseError("Dataset not in edit or insert mode", FDataSet);
    FBlob = FDataSet->EditBlobs() ? FDataSet->EditBlobs()->BlobByField(Field) : nullptr;
    if (FBlob && Mode == bmReadWrite && !Field->Modified()) {
      // Read-write starts from the record's value, not from what an earlier
      // edit left behind.
      TBlobList* Own = RecordHeader(FBuffer)->Blobs;
      TOracleBlob* Current = Own ? Own->BlobByField(Field) : nullptr;
      if (Current)
        FBlob->SetData(Current->Data, Current->Size);
      else
        FBlob->Clear();
    }
  }
  FOpened = true;
  // Opening for writing empties the value at once, so a stream that is closed without a write
  // leaves an empty blob.
  if (Mode == bmWrite) Truncate();
}

// The field is marked and the change announced here, once per stream, however many writes were
// made. Listeners therefore see the new value only after the stream is destroyed.
TOracleBlobStream::~TOracleBlobStream() {
  if (!FModified) return;
  try {
    if (FOpened) FField->SetModified(true);
    FDataSet->DataEvent(deFieldChange, reinterpret_cast<NativeInt>(FField));
  } catch (...) {
    // Nothing may leave a destructor; the value is stored already.
  }
}

void TOracleBlobStream::Truncate() {
  FPosition = 0;
  if (FBlob) FBlob->Clear();
  FModified = true;
}

// Returns the bytes that are left when fewer than Count remain: with size 10 and position 8, a
// read of 5 gives 2. A position at or past the end gives 0.
Integer TOracleBlobStream::Read(void* Buffer, Integer Count) {
  if (!FOpened || FBlob == nullptr || Count <= 0) return 0;
  Integer N = std::min(Count, FBlob->Size - FPosition);
  if (N <= 0) return 0;
  std::memcpy(Buffer, FBlob->Data + FPosition, std::size_t(N));
  FPosition += N;
  return N;
}

// Overwrites or extends the value. With size 4, position 6 and 3 bytes to write, the new block has
// 9 bytes: 4 old ones, 2 zeros and the 3 new ones. A write that ends inside the value leaves its
// size alone.
Integer TOracleBlobStream::Write(const void* Buffer, Integer Count) {
  if (!FOpened || FBlob == nullptr || Count <= 0) return 0;
  if (FPosition + Count > FBlob->Size) {
    auto* Block = new char[std::size_t(FPosition + Count)];
    // Only the bytes before the position need keeping, because a write that reaches past the old
    // end replaces the rest.
    Integer Keep = std::min(FBlob->Size, FPosition);
    if (Keep > 0) std::memcpy(Block, FBlob->Data, std::size_t(Keep));
    // A write past the end leaves zeros in the gap, not stale memory.
    if (FPosition > Keep) std::memset(Block + Keep, 0, std::size_t(FPosition - Keep));
    delete[] FBlob->Data;
    FBlob->Data = Block;
  }
  std::memcpy(FBlob->Data + FPosition, Buffer, std::size_t(Count));
  FPosition += Count;
  if (FPosition > FBlob->Size) FBlob->Size = FPosition;
  FModified = true;
  return Count;
}

// The position is held at 0 or above but may lie past the end; Read then gives nothing, and Write
// fills the gap.
Int64 TOracleBlobStream::Seek(Int64 Offset, TSeekOrigin Origin) {
  switch (Origin) {
    case soBeginning:
      FPosition = Integer(Offset);
      break;
    case soCurrent:
      FPosition += Integer(Offset);
      break;
    case soEnd:
      FPosition = Integer(Size() + Offset);
      break;
  }
  if (FPosition < 0) FPosition = 0;
  return FPosition;
}

// ---------------------------------------------------------------------------
// Change log entries

IMPLEMENT_CLASS(TChangeLogItem, p) {}

TChangeLogItem::TChangeLogItem(TCollection* Collection) : TCollectionItem(Collection) {}

TChangeLogItem::~TChangeLogItem() {
  FreeImage(OldRecord);
  FreeImage(NewRecord);
}

// An image owns its blob list, so both go together. The pointer is passed by reference and ends up
// null.
void TChangeLogItem::FreeImage(TRecordBuffer& Image) {
  if (Image == nullptr) return;
  delete RecordHeader(Image)->Blobs;
  RecordHeader(Image)->Blobs = nullptr;
  FreeAligned(Image);
  Image = nullptr;
}

// The old image is asked first; -1 means that the item has no image yet.
Integer TChangeLogItem::RecordId() const {
  if (OldRecord) return RecordHeader(OldRecord)->RecordId;
  if (NewRecord) return RecordHeader(NewRecord)->RecordId;
  return -1;
}

void TChangeLogItem::SetRecordId(Integer Value) {
  if (OldRecord) RecordHeader(OldRecord)->RecordId = Value;
  if (NewRecord) RecordHeader(NewRecord)->RecordId = Value;
}

// Replaces the old image with a deep copy; null just drops it. The id is read before the image is
// freed, and it is put back when the new image has no positive id. Record must not be the item's
// own old image, which is gone by the time it is copied.
void TChangeLogItem::SetOldRecord(TRecordBuffer Record) {
  Integer Id = RecordId();
  FreeImage(OldRecord);
  if (Record == nullptr) return;
  OldRecord = AllocAligned(std::size_t(FDataSet->FullRecordSize()));
  std::memcpy(OldRecord, Record, std::size_t(FDataSet->FullRecordSize()));
  TBlobList* Source = RecordHeader(Record)->Blobs;
  // The byte copy brought the source's blob pointer along. It is cleared before the item's own
  // list is created, so that the two never share one.
  RecordHeader(OldRecord)->Blobs = nullptr;
  if (Source) {
    RecordHeader(OldRecord)->Blobs = new TBlobList();
    RecordHeader(OldRecord)->Blobs->Copy(Source);
  }
  if (RecordHeader(OldRecord)->RecordId <= 0 && Id > 0) RecordHeader(OldRecord)->RecordId = Id;
}

// The image gets a list even when there are no blobs, and empty values are left out of it. The
// values come from the edit blobs, so this has to run while the edit is still pending.
void TChangeLogItem::SetNewRecord(TRecordBuffer Record) {
  FreeImage(NewRecord);
  if (Record == nullptr) return;
  NewRecord = AllocAligned(std::size_t(FDataSet->FullRecordSize()));
  std::memcpy(NewRecord, Record, std::size_t(FDataSet->FullRecordSize()));
  TBlobList* Own = RecordHeader(Record)->Blobs;
  auto* Blobs = new TBlobList();
  RecordHeader(NewRecord)->Blobs = Blobs;
  // Edited values where a field was written, else the record's own.
  for (TField* F : *FDataSet->Fields()) {
    if (!F->IsBlob() || !IsDataKind(F)) continue;
    TOracleBlob* Value = nullptr;
    auto* BF = static_cast<TBlobField*>(F);
    if (BF->Modified() && FDataSet->EditBlobs())
      Value = FDataSet->EditBlobs()->BlobByField(F);
    else if (Own)
      Value = Own->BlobByField(F);
    if (Value && Value->Size > 0) Blobs->Add(F)->SetData(Value->Data, Value->Size);
  }
}

// Overwrites a record with the logged values but keeps the record's own id. The old blob list is
// deleted, so the pointer in Record must be valid or null beforehand; FetchRecord clears it in a
// fresh slot.
void TChangeLogItem::CopyNewRecordTo(TRecordBuffer Record) {
  if (NewRecord == nullptr) return;
  std::int32_t Id = RecordHeader(Record)->RecordId;
  TBlobList* Old = RecordHeader(Record)->Blobs;
  std::memcpy(Record, NewRecord, std::size_t(FDataSet->FullRecordSize()));
  RecordHeader(Record)->RecordId = Id;
  delete Old;
  RecordHeader(Record)->Blobs = nullptr;
  if (RecordHeader(NewRecord)->Blobs) {
    RecordHeader(Record)->Blobs = new TBlobList();
    RecordHeader(Record)->Blobs->Copy(RecordHeader(NewRecord)->Blobs);
  }
}

// ---------------------------------------------------------------------------
// Sub-objects

IMPLEMENT_CLASS(TSequenceField, p) {
  p.Prop("Field", &TSequenceField::Field);
  p.Prop("Sequence", &TSequenceField::Sequence);
  p.Prop("ApplyMoment", &TSequenceField::ApplyMoment).Default(amOnPost);
}

void TSequenceField::Assign(TPersistent* Source) {
  if (auto* S = dynamic_cast<TSequenceField*>(Source)) {
    Field = S->Field;
    Sequence = S->Sequence;
    ApplyMoment = S->ApplyMoment;
    return;
  }
  TPersistent::Assign(Source);
}

bool TSequenceField::IsField(const String& Name) const { return AnsiUpperCase(Field) == AnsiUpperCase(Name); }

TPersistent* TSequenceField::GetOwner() { return FDataSet; }

IMPLEMENT_CLASS(TDisabledConstraints, p) {}

IMPLEMENT_CLASS(TOracleDictionary, p) {
  p.Prop("EnforceConstraints", &TOracleDictionary::EnforceConstraints).Default(false);
  p.Prop("DisabledConstraints", &TOracleDictionary::DisabledConstraints, &TOracleDictionary::SetDisabledConstraints);
  p.Prop("UseMessageTable", &TOracleDictionary::UseMessageTable).Default(false);
  p.Prop("DefaultValues", &TOracleDictionary::DefaultValues).Default(false);
  p.Prop("DynamicDefaults", &TOracleDictionary::DynamicDefaults).Default(false);
  p.Prop("FieldKinds", &TOracleDictionary::FieldKinds).Default(false);
  p.Prop("DisplayFormats", &TOracleDictionary::DisplayFormats, &TOracleDictionary::SetDisplayFormats).Default(false);
  p.Prop("RangeValues", &TOracleDictionary::RangeValues).Default(false);
}

TOracleDictionary::TOracleDictionary(TOracleDataSet* DataSet)
    : FDataSet(DataSet), FDisabledConstraints(std::make_unique<TDisabledConstraints>()) {}

void TOracleDictionary::Assign(TPersistent* Source) {
  if (auto* S = dynamic_cast<TOracleDictionary*>(Source)) {
    EnforceConstraints = S->EnforceConstraints;
    SetDisabledConstraints(S->DisabledConstraints());
    UseMessageTable = S->UseMessageTable;
    DefaultValues = S->DefaultValues;
    DynamicDefaults = S->DynamicDefaults;
    FieldKinds = S->FieldKinds;
    RangeValues = S->RangeValues;
    // Comes last because it may close and open the dataset; the other options must already be in
    // place for that open.
    SetDisplayFormats(S->DisplayFormats());
    return;
  }
  TPersistent::Assign(Source);
}

void TOracleDictionary::SetDisabledConstraints(TStrings* Value) {
  FDisabledConstraints->BeginUpdate();
  FDisabledConstraints->Assign(Value);
  FDisabledConstraints->EndUpdate();
}

void TOracleDictionary::SetDisplayFormats(bool Value) {
  if (Value == FDisplayFormats) return;
  FDisplayFormats = Value;
  // The formats are applied at open: an open dataset opens again.
  if (FDataSet && FDataSet->Active()) {
    FDataSet->Close();
    FDataSet->Open();
  }
}

TPersistent* TOracleDictionary::GetOwner() { return FDataSet; }

IMPLEMENT_CLASS(TQBEFieldDef, p) {}

IMPLEMENT_CLASS(TQBEDefinition, p) {
  p.Prop("SaveQBEValues", &TQBEDefinition::SaveQBEValues).Default(true);
  p.Prop("AllowFileWildCards", &TQBEDefinition::AllowFileWildCards).Default(true);
}

TQBEDefinition::TQBEDefinition(TOracleDataSet* DataSet)
    : FDataSet(DataSet), FFieldDefs(std::make_unique<TCollection>(TQBEFieldDef::StaticClass())) {}

// The field definitions are copied one by one, so the two objects share none of them afterwards.
void TQBEDefinition::Assign(TPersistent* Source) {
  if (auto* S = dynamic_cast<TQBEDefinition*>(Source)) {
    SaveQBEValues = S->SaveQBEValues;
    AllowFileWildCards = S->AllowFileWildCards;
    FFieldDefs->Clear();
    for (Integer I = 0; I < S->FFieldDefs->Count(); I++) {
      auto* From = static_cast<TQBEFieldDef*>(S->FFieldDefs->Items(I));
      auto* To = FFieldDefs->AddItem<TQBEFieldDef>();
      To->FieldName = From->FieldName;
      To->Queryable = From->Queryable;
      To->PartialMatch = From->PartialMatch;
      To->IgnoreCase = From->IgnoreCase;
      To->WholeDay = From->WholeDay;
    }
    return;
  }
  TPersistent::Assign(Source);
}

// Null means that the field has no definition of its own; PrepareColumns then uses its defaults.
TQBEFieldDef* TQBEDefinition::FindFieldDef(const String& FieldName) const {
  for (Integer I = 0; I < FFieldDefs->Count(); I++) {
    auto* D = static_cast<TQBEFieldDef*>(FFieldDefs->Items(I));
    if (AnsiSameText(D->FieldName, FieldName)) return D;
  }
  return nullptr;
}

TPersistent* TQBEDefinition::GetOwner() { return FDataSet; }

namespace {

// The bytes go out in memory order, and ReadInt32 expects the same order.
void WriteInt32(TStream* Stream, std::int32_t Value) { Stream->WriteBuffer(&Value, 4); }

std::int32_t ReadInt32(TStream* Stream) {
  std::int32_t Value = 0;
  Stream->ReadBuffer(&Value, 4);
  return Value;
}

bool ReadFlag(TStream* Stream) {
  Byte B = 0;
  Stream->ReadBuffer(&B, 1);
  return B != 0;
}

void WriteFlag(TStream* Stream, bool Value) {
  Byte B = Value ? 1 : 0;
  Stream->WriteBuffer(&B, 1);
}

}  // namespace

// The stream holds a version, a count, and for each definition the length of the name, the name
// and its flags. WholeDay came with version 2 and is false when an older stream is read. Existing
// definitions are dropped before anything is read.
void TQBEDefinition::ReadFieldDefs(TStream* Stream) {
  FFieldDefs->Clear();
  std::int32_t Version = ReadInt32(Stream);
  if (Version > 2) throw Exception("Invalid version of QBEDefinition");
  std::int32_t Count = ReadInt32(Stream);
  for (std::int32_t I = 0; I < Count; I++) {
    auto* D = FFieldDefs->AddItem<TQBEFieldDef>();
    std::int32_t Length = ReadInt32(Stream);
    // A damaged length is caught before a string of that size is read.
    if (Length < 0 || Length > Stream->Size() - Stream->Position()) throw EReadError("Stream read error");
    D->FieldName = Stream->ReadString(Length);
    D->Queryable = ReadFlag(Stream);
    D->PartialMatch = ReadFlag(Stream);
    D->IgnoreCase = ReadFlag(Stream);
    D->WholeDay = Version >= 2 ? ReadFlag(Stream) : false;
  }
}

// Has to write in the order in which ReadFieldDefs reads. A field named "ID" takes 4 bytes for the
// length, 2 for the name and 4 for the flags, 10 in all.
void TQBEDefinition::WriteFieldDefs(TStream* Stream) const {
  WriteInt32(Stream, 2);
  WriteInt32(Stream, FFieldDefs->Count());
  for (Integer I = 0; I < FFieldDefs->Count(); I++) {
    auto* D = static_cast<TQBEFieldDef*>(FFieldDefs->Items(I));
    WriteInt32(Stream, std::int32_t(D->FieldName.size()));
    Stream->WriteString(D->FieldName);
    WriteFlag(Stream, D->Queryable);
    WriteFlag(Stream, D->PartialMatch);
    WriteFlag(Stream, D->IgnoreCase);
    WriteFlag(Stream, D->WholeDay);
  }
}

// Compares position by position, so the same definitions in another order count as different.
// Without an ancestor a single definition is enough.
bool TQBEDefinition::DiffersFrom(const TQBEDefinition* Ancestor) const {
  if (Ancestor == nullptr) return FFieldDefs->Count() > 0;
  if (Ancestor->FFieldDefs->Count() != FFieldDefs->Count()) return true;
  for (Integer I = 0; I < FFieldDefs->Count(); I++) {
    auto* A = static_cast<TQBEFieldDef*>(Ancestor->FFieldDefs->Items(I));
    auto* B = static_cast<TQBEFieldDef*>(FFieldDefs->Items(I));
    if (A->FieldName != B->FieldName || A->Queryable != B->Queryable || A->PartialMatch != B->PartialMatch ||
        A->IgnoreCase != B->IgnoreCase || A->WholeDay != B->WholeDay)
      return true;
  }
  return false;
}

// The definitions are written only when they differ from the ancestor's. The ancestor may be
// handed over as a definition object or as the dataset that holds one.
void TQBEDefinition::DefineProperties(TFiler* Filer) {
  TPersistent::DefineProperties(Filer);
  const TQBEDefinition* Ancestor = nullptr;
  TPersistent* A = Filer->Ancestor();
  if (auto* D = dynamic_cast<TQBEDefinition*>(A))
    Ancestor = D;
  else if (auto* DS = dynamic_cast<TOracleDataSet*>(A))
    Ancestor = DS->QBEDefinition();
  Filer->DefineBinaryProperty(
      "QBEFieldDefs", [this](TStream* S) { ReadFieldDefs(S); }, [this](TStream* S) { WriteFieldDefs(S); },
      DiffersFrom(Ancestor));
}

// ---------------------------------------------------------------------------
// TOracleDataSet: the component

#define DATASET_EVENT(Name) \
  p.Prop(#Name, [](TOracleDataSet* o) { return o->Name; }, [](TOracleDataSet* o, decltype(o->Name) v) { o->Name = v; })

IMPLEMENT_CLASS(TOracleDataSet, p) {
  using T = TOracleDataSet;
  p.Prop("SQL", &T::SQL, &T::SetSQL);
  p.Prop("ReadBuffer", &T::ReadBuffer, &T::SetReadBuffer).NoDefault();
  p.Prop("Optimize", &T::Optimize, &T::SetOptimize).NoDefault();
  p.Prop("Debug", &T::Debug, &T::SetDebug).NoDefault();
  p.Prop("Variables", &T::Variables, &T::SetVariables);
  p.Prop("StringFieldsOnly", &T::StringFieldsOnly, &T::SetStringFieldsOnly).NoDefault();
  p.Prop("SequenceField", &T::SequenceField, &T::SetSequenceField);
  p.Prop("OracleDictionary", &T::OracleDictionary, &T::SetOracleDictionary);
  p.Prop("QBEDefinition", &T::QBEDefinition, &T::SetQBEDefinition);
  p.Prop("Cursor", &T::Cursor, &T::SetCursor).NoDefault();
  p.Prop("AutoCalcFields", [](T* o) { return o->AutoCalcFields(); },
         [](T* o, bool v) { o->SetAutoCalcFields(v); })
      .NoDefault();
  p.Prop("UniqueFields", &T::UniqueFields);
  p.Prop("Master", &T::Master, &T::SetMaster);
  p.Prop("MasterFields", &T::MasterFields, &T::SetMasterFields);
  p.Prop("DetailFields", &T::DetailFields, &T::SetDetailFields);
  p.Prop("ReadOnly", &T::ReadOnly).NoDefault();
  p.Prop("LockingMode", &T::LockingMode).NoDefault();
  p.Prop("QueryAllRecords", &T::QueryAllRecords).NoDefault();
  p.Prop("CountAllRecords", &T::CountAllRecords).NoDefault();
  // The two obsolete properties are still read from stored forms but no longer written; their
  // setters pass the value on to the newer ones.
  p.Prop("EnforceConstraints", &T::EnforceConstraints, &T::SetEnforceConstraints).Stored(false);
  p.Prop("RefreshMode", &T::RefreshMode, &T::SetRefreshMode).Stored(false);
  p.Prop("RefreshOptions", &T::RefreshOptions).NoDefault();
  DATASET_EVENT(OnTranslateMessage);
  DATASET_EVENT(BeforeQuery);
  DATASET_EVENT(AfterQuery);
  DATASET_EVENT(BeforeQBE);
  DATASET_EVENT(AfterQBE);
  DATASET_EVENT(OnCancelQBE);
  DATASET_EVENT(OnApplyRecord);
  DATASET_EVENT(AfterFetchRecord);
  DATASET_EVENT(AfterRefreshRecord);
  p.Prop("UpdatingTable", &T::UpdatingTable, &T::SetUpdatingTable);
  p.Prop("CommitOnPost", &T::CommitOnPost).NoDefault();
  p.Prop("CachedUpdates", &T::CachedUpdates).NoDefault();
  p.Prop("QBEMode", &T::QBEMode, &T::SetQBEMode).NoDefault();
  p.Prop("Session", &T::Session, &T::SetSession);
  p.Prop("DesignActivation", &T::DesignActivation).NoDefault();
  // While a form is being read, SetActive only notes the wish, so the place of this property in
  // the stream does not matter.
  p.Prop("Active", [](T* o) { return o->Active(); }, [](T* o, bool v) { o->SetActive(v); }).NoDefault();
  p.Prop("Filter", [](T* o) { return o->Filter(); }, [](T* o, const String& v) { o->SetFilter(v); });
  p.Prop("Filtered", [](T* o) { return o->Filtered(); }, [](T* o, bool v) { o->SetFiltered(v); }).NoDefault();
  p.Prop("FilterOptions", [](T* o) { return o->FilterOptions(); },
         [](T* o, TFilterOptions v) { o->SetFilterOptions(v); })
      .NoDefault();
  DATASET_EVENT(BeforeOpen);
  DATASET_EVENT(AfterOpen);
  DATASET_EVENT(BeforeClose);
  DATASET_EVENT(AfterClose);
  DATASET_EVENT(BeforeInsert);
  DATASET_EVENT(AfterInsert);
  DATASET_EVENT(BeforeEdit);
  DATASET_EVENT(AfterEdit);
  DATASET_EVENT(BeforePost);
  DATASET_EVENT(AfterPost);
  DATASET_EVENT(BeforeCancel);
  DATASET_EVENT(AfterCancel);
  DATASET_EVENT(BeforeDelete);
  DATASET_EVENT(AfterDelete);
  DATASET_EVENT(BeforeScroll);
  DATASET_EVENT(AfterScroll);
  DATASET_EVENT(OnCalcFields);
  DATASET_EVENT(OnDeleteError);
  DATASET_EVENT(OnEditError);
  DATASET_EVENT(OnFilterRecord);
  DATASET_EVENT(OnNewRecord);
  DATASET_EVENT(OnPostError);
}

TOracleDataSet::TOracleDataSet(TComponent* AOwner) : TDataSet(AOwner) {
  FInstanceNumber = Oracle::NextInstanceNumber();
  // Rows are read through FRowQuery. It is the dataset's own query except when a cursor variable
  // delivers the rows; InternalInitFieldDefs then points it at FCursorQuery.
  FQuery = CreateInternalQuery();
  FRowQuery = FQuery;
  FDetails = std::make_unique<TList>();
  FSequenceField = std::make_unique<TSequenceField>(this);
  FOracleDictionary = std::make_unique<TOracleDictionary>(this);
  FQBEDefinition = std::make_unique<TQBEDefinition>(this);
  FExtraFieldInfo = std::make_unique<TCollection>(TExtraFieldInfo::StaticClass());
  FKeyFields = std::make_unique<TStringList>();
  FChangeLog = std::make_unique<TCollection>(TChangeLogItem::StaticClass());
  FOwnDataSource = std::make_unique<TDataSource>(nullptr);
  // Details attach their master link to this source, so they follow the dataset without a data
  // source on the form.
  FOwnDataSource->SetDataSet(this);
  FMasterLink = std::make_unique<TMasterDataLink>(this);
  FMovesReachOnlySources = true;
}

// Closing comes first, while the session and the links are still in place. After that the dataset
// is taken off the lists of its session and its master, which would otherwise keep a dead pointer.
TOracleDataSet::~TOracleDataSet() {
  Destroying();
  try {
    Close();
  } catch (const Exception&) {
    // Going away: a failing close must not stop the destruction.
  }
  if (Session()) {
    Session()->Dependants(sdDataSets)->Remove(static_cast<TDataSet*>(this));
    Session()->RemoveFreeNotification(this);
  }
  if (FMaster) {
    FMaster->FDetails->Remove(this);
    FMaster->DetailsChanged();
  }
  // Counts down because SetMaster(nullptr) removes the detail from this very list.
  for (Integer I = FDetails->Count() - 1; I >= 0; I--) static_cast<TOracleDataSet*>(FDetails->Items(I))->SetMaster(nullptr);
  FMasterLink.reset();
  FOwnDataSource.reset();
  FChangeLog.reset();
  FExtraFieldInfo.reset();
}

// The query gets the dataset as its owner, unlike the auxiliary and cursor queries, which smart
// pointers hold.
TOracleQuery* TOracleDataSet::CreateInternalQuery() {
  auto* Q = new TOracleQuery(this);
  return Q;
}

// A session or master that is being destroyed is let go here; both setters close this dataset as
// well.
void TOracleDataSet::Notification(TComponent* AComponent, TOperation Operation) {
  TDataSet::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == Session()) SetSession(nullptr);
  if (AComponent == FMaster) SetMaster(nullptr);
}

// During loading, and at design time without a session, opening is only noted in
// FPendingActivation; Loaded or SetSession acts on it later.
void TOracleDataSet::SetActive(bool Value) {
  TComponentState CS = ComponentState();
  bool Designing = CS.Contains(csDesigning);
  // With DesignActivation set, an Active value stored in the form counts at design time only; at
  // run time it is ignored while the form is read.
  if (DesignActivation && !Designing && CS.Contains(csReading)) return;
  if (CS.Contains(csReading) || CS.Contains(csLoading)) {
    if (Value) FPendingActivation = true;
    return;
  }
  if (Session() == nullptr && Designing) {
    if (Value) FPendingActivation = true;
    return;
  }
  // The wish is used up here, so an open that has to wait for the session does not start again by
  // itself.
  bool Pending = FPendingActivation;
  FPendingActivation = false;
  if (Value == Active()) return;
  // A dataset stored open waits for its session to connect.
  if (Value && Pending && Session() && !Session()->Connected() && !Designing) return;
  TDataSet::SetActive(Value);
  // InternalOpen runs no query in query-by-example mode, so the empty example record is shown
  // instead.
  if (Value && Active() && FQBEMode) ShowExampleRecord();
}

// A failed open at design time is reported and the form still loads; at run time the error goes on
// to the caller.
void TOracleDataSet::Loaded() {
  TDataSet::Loaded();
  if (!FPendingActivation) return;
  try {
    SetActive(true);
  } catch (...) {
    if (ComponentState().Contains(csDesigning))
      InternalHandleException();
    else
      throw;
  }
}

// Closes before the session changes, since the open statements belong to the old one. The dataset
// then registers with the new session in two ways: as a dependant and for notice of its
// destruction.
void TOracleDataSet::SetSession(TOracleSession* Value) {
  if (Value != Session()) {
    Close();
    if (Session()) {
      Session()->Dependants(sdDataSets)->Remove(static_cast<TDataSet*>(this));
      Session()->RemoveFreeNotification(this);
    }
    FQuery->SetSession(Value);
    if (Value) {
      Value->Dependants(sdDataSets)->Add(static_cast<TDataSet*>(this));
      Value->FreeNotification(this);
    }
  }
  // Also runs when the session is unchanged, so that an opening noted earlier gets its chance.
  if (FPendingActivation) SetActive(true);
}

void TOracleDataSet::ReopenIfActive() {
  if (!Active()) return;
  Close();
  Open();
}

// The table name worked out from the old text is dropped. GetUpdatingTable also compares the text
// itself, which covers changes made directly in the list.
void TOracleDataSet::SetSQL(TStrings* Value) {
  FQuery->SetSQL(Value);
  FCachedTable.clear();
  DataEvent(dePropertyChange, 0);
  ReopenIfActive();
}

void TOracleDataSet::SetStringFieldsOnly(bool Value) {
  FQuery->SetStringFieldsOnly(Value);
  DataEvent(dePropertyChange, 0);
  ReopenIfActive();
}

void TOracleDataSet::SetUpdatingTable(const String& Value) {
  FCachedTable.clear();
  FUpdatingTable = Value;
}

// Walks up the chain of masters before anything changes: if A is the master of B, giving A the
// master B reaches A again and raises. Without this the recursion over details would not end.
void TOracleDataSet::SetMaster(TOracleDataSet* Value) {
  if (Value == FMaster) return;
  for (TOracleDataSet* M = Value; M != nullptr; M = M->FMaster)
    if (M == this) throw Exception("Circular master/detail dependency not allowed");
  SetActive(false);
  if (FMaster) {
    FMaster->FDetails->Remove(this);
    FMaster->DetailsChanged();
    FMaster->RemoveFreeNotification(this);
  }
  FMaster = Value;
  if (FMaster) {
    FMaster->FDetails->Add(this);
    FMaster->DetailsChanged();
    FMaster->FreeNotification(this);
    // The link goes to the master's own data source, the one made in its constructor.
    FMasterLink->SetDataSource(FMaster->FOwnDataSource.get());
  } else {
    FMasterLink->SetDataSource(nullptr);
  }
  TComponentState CS = ComponentState();
  // The link is worked out automatically only when a designer sets it by hand, not while a stored
  // form is loading.
  if (FMaster && CS.Contains(csDesigning) && !CS.Contains(csLoading) && !CS.Contains(csReading) &&
      FMaster->ComponentState().Contains(csDesigning))
    ConfigureMasterDetail();
}

void TOracleDataSet::SetMasterFields(const String& Value) {
  SetActive(false);
  FMasterFields = Value;
}

void TOracleDataSet::SetDetailFields(const String& Value) {
  SetActive(false);
  FDetailFields = Value;
}

// The link is already gone during part of the destructor, hence the test.
TDataSource* TOracleDataSet::DataSource() const { return FMasterLink ? FMasterLink->DataSource() : nullptr; }

void TOracleDataSet::SetEnforceConstraints(bool Value) {
  TComponentState CS = ComponentState();
  if (CS.Contains(csDesigning) && !CS.Contains(csLoading) && !CS.Contains(csReading))
    OracleShowMessage("EnforceConstraints is obsolete. Use OracleDictionary.EnforceConstraints instead");
  FOracleDictionary->EnforceConstraints = Value;
}

// Accepts the old property only from a stored form. rmAfterUpdate covers inserts as well, so it
// sets both options.
void TOracleDataSet::SetRefreshMode(TRefreshModeOptions Value) {
  TComponentState CS = ComponentState();
  if (!CS.Contains(csLoading) && !CS.Contains(csReading))
    throw Exception("RefreshMode is obsolete, use RefreshOptions instead");
  if (Value == rmAfterInsert) RefreshOptions.Include(roAfterInsert);
  if (Value == rmAfterUpdate) RefreshOptions.Include(roAfterInsert).Include(roAfterUpdate);
}

// ---------------------------------------------------------------------------
// Services for the other parts of the dataset

String TOracleDataSet::RowId() {
  // The state is switched to dsOldValue for the lookup, so that ActiveRecordBuffer returns the
  // stored image rather than the buffer being edited. The state is put back even when the lookup
  // throws. With the controls disabled the current state is used.
  TRecordBuffer B;
  if (ControlsDisabled()) {
    B = ActiveRecordBuffer();
  } else {
    TDataSetState Save = SetTempState(dsOldValue);
    try {
      B = ActiveRecordBuffer();
    } catch (...) {
      RestoreState(Save);
      throw;
    }
    RestoreState(Save);
  }
  if (B == nullptr) return String();
  const char* R = RecordHeader(B)->RowId;
  // The id fills a fixed array that need not end in a zero, so the read is limited to its size.
  return String(R, strnlen(R, sizeof RecordHeader(B)->RowId));
}

// Raises for a calculated or lookup field, which has no column behind it.
Integer TOracleDataSet::OracleFieldType(TField* Field) const {
  TExtraFieldInfo* Info = ExtraFieldInfo(Field->FieldNo());
  if (Info == nullptr) throw Exception("Field " + Field->FieldName() + " is not a column of the query");
  return FRowQuery->FieldType(Info->ColumnIndex);
}

bool TOracleDataSet::IsCursorDataSet() const {
  for (Integer I = 0; I < FQuery->VariableCount(); I++)
    if (FQuery->VariableType(I) == otCursor) return true;
  return false;
}

// A column named ROWID wins over one recognised by its type; -1 means that the query returns none,
// and CachedUpdates then cannot be used.
Integer TOracleDataSet::RowIdFieldIndex() const {
  for (Integer I = 0; I < FRowQuery->FieldCount(); I++)
    if (UpperCase(FRowQuery->FieldName(I)) == "ROWID") return I;
  for (Integer I = 0; I < FRowQuery->FieldCount(); I++) {
    Integer T = FRowQuery->FieldInternalType(I);
    if (T == 11 || T == 104) return I;
  }
  return -1;
}

// One helper query shared by the dataset. Its settings are renewed on each call, but text and
// variables stay from the last use, so a caller clears what it needs and takes its result before
// the next one asks.
TOracleQuery* TOracleDataSet::AuxiliaryQuery(bool NoDebug) {
  if (!FAuxQuery) FAuxQuery = std::make_unique<TOracleQuery>(nullptr);
  FAuxQuery->SetDebug(NoDebug ? false : Debug());
  FAuxQuery->SetSession(FQuery->Session());
  FAuxQuery->SetCursor(FQuery->Cursor());
  FAuxQuery->SetReadBuffer(1);
  FAuxQuery->SetStringFieldsOnly(false);
  return FAuxQuery.get();
}

// An explicit UpdatingTable wins, then the cached name while the SQL is unchanged. Otherwise the
// name is read from the first FROM outside parentheses and quotes. No such FROM gives an empty
// name, which makes the dataset read-only unless OnApplyRecord is set.
String TOracleDataSet::GetUpdatingTable() {
  if (!Trim(FUpdatingTable).empty()) return FUpdatingTable;
  if (!FCachedTable.empty() && FCachedTableSQL == FQuery->SQL()->Text()) return FCachedTable;
  if (IsCursorDataSet()) throw Exception("UpdatingTable property required for cursor dataset");
  String Source = " " + UpperCase(OracleSQL::StripSQLComments(FQuery->SQL()->Text()));
  for (;;) {
    String Text = Source;
    // A FROM inside parentheses or quotes belongs to an expression of the
    // select list (a scalar sub-query, TRIM(... FROM x)), not to the select.
    std::vector<bool> Nested(Text.size(), false);
    Integer Depth = 0;
    bool Quoted = false;
    for (std::size_t I = 0; I < Text.size(); I++) {
      char C = Text[I];
      if (Quoted || C == '\'') {
        Nested[I] = true;
        if (C == '\'') Quoted = !Quoted;
      } else if (C == '(') {
        // The opening parenthesis itself belongs to the level outside it, and so does the closing
        // one below; only what lies between them is nested.
        Nested[I] = Depth++ > 0;
      } else if (C == ')') {
        if (Depth > 0) Depth--;
        Nested[I] = Depth > 0;
      } else {
        Nested[I] = Depth > 0;
      }
    }
    for (char& C : Text)
      if (!IsIdentChar(static_cast<unsigned char>(C)) && C != '(') C = ' ';
    std::size_t P = String::npos, Skip = 6;
    for (std::size_t At = Text.find(" FROM"); At != String::npos; At = Text.find(" FROM", At + 1)) {
      // The character after FROM must be a space or a parenthesis, so a name such as FROMAGE is
      // passed over. The skip is 6 for " FROM " and 5 for " FROM(", which leaves the position on
      // the parenthesis.
      if (Nested[At + 1] || At + 5 >= Text.size() || (Text[At + 5] != ' ' && Text[At + 5] != '(')) continue;
      P = At;
      Skip = Text[At + 5] == ' ' ? 6 : 5;
      break;
    }
    if (P == String::npos) return String();
    std::size_t I = P + Skip;
    while (I < Text.size() && Text[I] == ' ') I++;
    // Text has the same length as Source, so the position is valid in both. The closing
    // parenthesis left over from the cut is harmless, as the depth does not fall below zero.
    if (I < Text.size() && Text[I] == '(') {
      // A sub-query as the table: its own FROM names the table.
      Source = " " + Source.substr(I + 1);
      continue;
    }
    String Table;
    // Reads up to the first blank, and commas have become blanks: "FROM EMP E, DEPT" gives EMP.
    // Quotes are dropped, so "SCOTT"."EMP" gives SCOTT.EMP.
    while (I < Text.size() && IsIdentChar(static_cast<unsigned char>(Text[I]))) {
      if (Text[I] != '"') Table += Text[I];
      I++;
    }
    FCachedTable = UpperCase(Table);
    FCachedTableSQL = FQuery->SQL()->Text();
    return FCachedTable;
  }
}

// Item 0 is a placeholder, so a field number is also the item's index; numbers outside 1..Count-1
// give null.
TExtraFieldInfo* TOracleDataSet::ExtraFieldInfo(Integer FieldNo) const {
  if (FieldNo < 1 || FieldNo >= FExtraFieldInfo->Count()) return nullptr;
  return static_cast<TExtraFieldInfo*>(FExtraFieldInfo->Items(FieldNo));
}

bool TOracleDataSet::HasBlobFields() const {
  for (TField* F : *Fields())
    if (F->IsBlob()) return true;
  return false;
}

bool TOracleDataSet::HasDefaultExpressions() const {
  for (TField* F : *Fields())
    if (!Trim(F->DefaultExpression()).empty()) return true;
  return false;
}

// The caller owns the list. It has one empty entry per blob field, which the streams fill during
// an edit.
TBlobList* TOracleDataSet::CollectBlobFields() const {
  auto* List = new TBlobList();
  for (TField* F : *Fields())
    if (F->IsBlob() && IsDataKind(F)) List->Add(F);
  return List;
}

String TOracleDataSet::TrimStringValue(const String& Value) const {
  if (Session() && Session()->Preferences()->TrimStringFields()) return TrimRight(Value);
  return Value;
}

// True only when a handler says that it did the work; without a handler the result is false.
bool TOracleDataSet::DoApplyRecord(Char Action, String& NewRowId) {
  bool Applied = false;
  if (OnApplyRecord) OnApplyRecord(this, Action, Applied, NewRowId);
  return Applied;
}

// None of these apply while the changes are logged: cached updates never
// reach the server, and a provider's transaction is committed or rolled
// back as a whole.
void TOracleDataSet::PostCompletion(bool Force) {
  if (LoggingActive() || !CommitOnPost || Session() == nullptr) return;
  // With auto-commit on, a commit of its own is left out unless the caller forces it.
  if (Session()->AutoCommit() && !Force) return;
  Session()->Commit();
}

void TOracleDataSet::CancelCompletion() {
  if (LoggingActive() || !CommitOnPost || Session() == nullptr) return;
  Session()->Rollback();
}

// The result tells whether a savepoint now exists. ReleaseLock tests the same conditions to decide
// how to undo the lock, so the two must change together.
bool TOracleDataSet::SetLockSavepoint() {
  if (LoggingActive() || Session() == nullptr || Session()->AutoCommit()) return false;
  // Over the ODBC bridge savepoints need its OCA60 support.
  if (Session()->ODBCMode() && ReadLocalMachineString("SOFTWARE\\ORACLE", "OCA60").empty()) return false;
  Session()->Savepoint("ZOR__LOCKPOINT");
  return true;
}

// Goes back to the savepoint where one could be set. Elsewhere only a full rollback frees the
// lock, and that is done only with CommitOnPost, since it would otherwise throw away other work of
// the transaction.
void TOracleDataSet::ReleaseLock() {
  if (LoggingActive() || Session() == nullptr) return;
  bool Bridged = Session()->ODBCMode() && ReadLocalMachineString("SOFTWARE\\ORACLE", "OCA60").empty();
  if (!Bridged && !Session()->AutoCommit())
    Session()->RollbackToSavepoint("ZOR__LOCKPOINT");
  else if (CommitOnPost)
    Session()->Rollback();
}

// Fills the field only while it is null, so a value set earlier, such as a key from the master,
// stays and no sequence number is used up.
void TOracleDataSet::NextSequenceValue() {
  if (!FSequenceField->Active()) return;
  TField* F = nullptr;
  for (TField* Each : *Fields())
    if (FSequenceField->IsField(Each->FieldName())) F = Each;
  if (F == nullptr || !F->IsNull()) return;
  TOracleQuery* Q = AuxiliaryQuery();
  Q->Clear();
  Q->SQL()->SetText("select " + FSequenceField->Sequence + ".nextval from dual");
  Q->Execute();
  F->SetValue(Q->Field(0));
}

// ---------------------------------------------------------------------------
// Overrides of the component's dataset behaviour

void TOracleDataSet::DoAfterCancel() {
  // The example record is not a row of the query, so the handlers of the program are not called
  // for it; the methods below do the same.
  if (!FQBEMode) TDataSet::DoAfterCancel();
}

void TOracleDataSet::DoBeforeCancel() {
  if (!FQBEMode) TDataSet::DoBeforeCancel();
}

void TOracleDataSet::DoAfterInsert() {
  if (FQBEMode) return;
  TDataSet::DoAfterInsert();
  TellMaster();
}

void TOracleDataSet::DoBeforeInsert() {
  if (FQBEMode) return;
  TDataSet::DoBeforeInsert();
  // A new master record needs its keys editable.
  ProtectMasterKeys(true);
}

// The values come in a fixed order: keys from the master, the sequence number, the dictionary's
// defaults, and at the end the OnNewRecord handler, which sees them all and may replace them.
void TOracleDataSet::DoOnNewRecord() {
  if (FQBEMode) return;
  std::vector<TField*> MasterList, DetailList;
  if (FMaster && FMaster->Active()) {
    FMaster->GetFieldList(MasterList, FMasterFields);
    GetFieldList(DetailList, FDetailFields);
    for (TField* F : MasterList)
      if (F->IsNull() || (F->DataType() == ftString && Trim(F->AsString()).empty()))
        DatabaseErrorFmt("Field '%s' must have a value", this, F->DisplayName());
  }
  // While this is set, SetFieldData neither validates nor checks constraints, because the record
  // is only half filled. It is cleared on both ways out.
  FApplyingDefaults = true;
  try {
    for (std::size_t I = 0; I < std::min(MasterList.size(), DetailList.size()); I++)
      DetailList[I]->SetValue(MasterList[I]->Value());
    if (FSequenceField->ApplyMoment == amOnNewRecord) NextSequenceValue();
    if (FOracleDictionary->DefaultValues && !GetUpdatingTable().empty()) ApplyDefaultValues(GetTableInfo(), this);
  } catch (...) {
    FApplyingDefaults = false;
    throw;
  }
  FApplyingDefaults = false;
  TDataSet::DoOnNewRecord();
}

// Changes need either a table to update or an OnApplyRecord handler. A detail also needs an open
// master with a current record that is not in query-by-example mode.
bool TOracleDataSet::GetCanModify() const {
  if (FQBEMode) return true;
  if (!Active() || ReadOnly || (!FCanUpdate && !OnApplyRecord)) return false;
  if (FMaster)
    return FMaster->Active() && FMaster->FRecords != nullptr && !FMaster->IsEmpty() && !FMaster->FQBEMode;
  return true;
}

// For an append the remaining rows are fetched first, so that the new record really comes last.
void TOracleDataSet::InternalAddRecord(TRecordBuffer Buffer, bool Append) {
  if (Buffer != ActiveBuffer()) throw Exception("InternalAddRecord: b <> buffer");
  if (Append) InternalLast();
  PostRecord();
}

// ---------------------------------------------------------------------------
// Opening

void TOracleDataSet::InternalInitFieldDefs() {
  // A plain query is only described. With a cursor variable the statement has to run, since its
  // columns are known only once the cursor is open; the first such variable is used.
  FieldDefs()->Clear();
  FRowQuery = FQuery;
  if (IsCursorDataSet()) {
    if (!FCursorQuery) FCursorQuery = std::make_unique<TOracleQuery>(nullptr);
    FCursorQuery->SetReadBuffer(FQuery->ReadBuffer());
    FCursorQuery->SetSession(FQuery->Session());
    FCursorQuery->SetOptimize(FQuery->Optimize());
    FCursorQuery->SetCursor(FQuery->Cursor());
    FCursorQuery->SetStringFieldsOnly(FQuery->StringFieldsOnly());
    for (Integer I = 0; I < FQuery->VariableCount(); I++)
      if (FQuery->VariableType(I) == otCursor) {
        FQuery->SetComplexVariable(FQuery->VariableName(I), FCursorQuery.get());
        break;
      }
    FRowQuery = FCursorQuery.get();
    FQuery->Execute();
    FRowQuery->Execute();
    // Tells ExecuteQuery that the statement has run already, so that opening does not execute it
    // twice.
    FOwnQueryExecuted = true;
  } else {
    FQuery->DescribeOnly();
  }
  if (FRowQuery->ThreadRunning()) throw Exception("Query thread is still in progress");
  FExtraFieldInfo->Clear();
  // The placeholder at index 0 lets field numbers, which start at 1, index the collection
  // directly.
  FExtraFieldInfo->Add();
  FRowIdColumn = RowIdFieldIndex();
  TSessionPreferences* Prefs = Session() ? Session()->Preferences() : nullptr;
  Integer SmallPrecision = Prefs ? Prefs->SmallIntPrecision() : -1;
  // A preference of 0 is taken as 4 digits, so values up to 9999 become small integers. Without a
  // session the limit is -1, and integer columns become ftInteger.
  if (SmallPrecision == 0) SmallPrecision = 4;
  Integer MaxString = Prefs ? Prefs->MaxStringFieldSize() : 0;
  Integer FieldNo = 0;
  // The ROWID column and unsupported columns get no field, so field numbers and column indexes
  // drift apart: for A, ROWID, B, field 2 is column 2, while field 1 is column 0. ColumnIndex
  // keeps the link.
  for (Integer Col = 0; Col < FRowQuery->FieldCount(); Col++) {
    if (Col == FRowIdColumn) continue;
    String Name = FRowQuery->FieldName(Col);
    TFieldType Type = ftUnknown;
    Integer Size = 0;
    switch (FRowQuery->FieldType(Col)) {
      case otInteger:
        Type = FRowQuery->FieldPrecision(Col) <= SmallPrecision ? ftSmallint : ftInteger;
        break;
      case otFloat:
        Type = ftFloat;
        break;
      case otString:
        Size = FRowQuery->FieldSize(Col);
        if (Size <= 0) Size = 1;
        // Strings longer than the session's limit become memos: 4000 characters with a limit of
        // 2000, for example. A limit of 0 means none.
        Type = MaxString != 0 && MaxString < Size ? ftMemo : ftString;
        if (Type == ftMemo) Size = 0;
        break;
      case otLong:
      case otCLOB:
        Type = ftMemo;
        break;
      case otDate:
        Type = ftDateTime;
        break;
      case otLongRaw:
      case otBLOB:
      case otBFile:
        Type = ftBlob;
        break;
      case otObject:
        OracleShowMessage(Name + ": Objects will be supported in version 3.5");
        continue;
      case otReference:
        OracleShowMessage(Name + ": References will be supported in version 3.5");
        continue;
      case otCursor:
        OracleShowMessage(Name + ": Sub-queries not supported in dataset, use TOracleQuery instead");
        continue;
      default:
        OracleShowMessage(Name + ": Columns of type " + IntToStr(FRowQuery->FieldType(Col)) + " are not supported");
        continue;
    }
    // A second column named A becomes A_1 and a third A_2, since field names have to be unique.
    if (FieldDefs()->FindDef(Name) != nullptr) {
      String Base = Name;
      for (Integer N = 1;; N++) {
        Name = Base + "_" + IntToStr(N);
        if (FieldDefs()->FindDef(Name) == nullptr) break;
      }
    }
    TFieldDef* Def = FieldDefs()->AddFieldDef();
    Def->SetName(Name);
    Def->SetDataType(Type);
    Def->SetSize(Size);
    Def->SetRequired(!FRowQuery->FieldOptional(Col));
    Def->SetFieldNo(++FieldNo);
    auto* Info = FExtraFieldInfo->AddItem<TExtraFieldInfo>();
    Info->ColumnIndex = Col;
  }
}

// Only reached for fields that the dataset creates itself. A statement whose table cannot be
// determined skips the field kinds and still gets ranges and formats.
void TOracleDataSet::ApplyDictionaryOptions() {
  if (Session() == nullptr || !Session()->Connected()) return;
  if (FOracleDictionary->FieldKinds) {
    String Table;
    try {
      Table = GetUpdatingTable();
    } catch (const Exception&) {
      Table.clear();
    }
    if (!Table.empty()) {
      TOracleTableInfo* Info = GetTableInfo();
      for (TField* F : *Fields())
        if (F->FieldKind() == fkData && FindColumnInfo(Info, F->FieldName()) == nullptr) {
          // A field that is no column of the table, such as an expression, can be shown but not
          // written. It keeps its slot, as this kind counts as data.
          F->SetFieldKind(fkInternalCalc);
          F->SetReadOnly(true);
        }
    }
  }
  for (TField* F : *Fields()) {
    if (!IsDataKind(F)) continue;
    TExtraFieldInfo* Info = ExtraFieldInfo(F->FieldNo());
    if (Info == nullptr) continue;
    Integer P = FRowQuery->FieldPrecision(Info->ColumnIndex);
    Integer S = FRowQuery->FieldScale(Info->ColumnIndex);
    auto* Numeric = dynamic_cast<TNumericField*>(F);
    if (Numeric == nullptr) continue;
    if (FOracleDictionary->RangeValues && P > 0) {
      // Precision 5 and scale 2 give (100000 - 1) / 100 = 999.99. The range is set only when both
      // limits are 0, so limits set before are respected.
      double Max = (std::pow(10.0, P) - 1) / std::pow(10.0, S);
      if (auto* I = dynamic_cast<TIntegerField*>(F); I && I->MinValue() == 0 && I->MaxValue() == 0) {
        // Held to what 32 bits can carry: ten digits would give 9999999999 and become 2147483647.
        double R = std::min(std::round(Max), 2147483647.0);
        I->SetMinValue(Integer(-R));
        I->SetMaxValue(Integer(R));
      } else if (auto* D = dynamic_cast<TFloatField*>(F); D && D->MinValue() == 0 && D->MaxValue() == 0) {
        D->SetMinValue(-Max);
        D->SetMaxValue(Max);
      }
    }
    if (FOracleDictionary->DisplayFormats()) {
      bool Unformatted = Numeric->DisplayFormat().empty() && Numeric->EditFormat().empty();
      if (P == 0 || S < 1) {
        if (Unformatted && P >= 1) F->SetDisplayWidth(P + 1);
      } else if (Unformatted) {
        // For precision 7 and scale 2 this is "####0". With separators and decimals the display
        // format becomes "##,##0.00" and the edit format "####0.00", and the width is 9 + 1 = 10.
        String IntPart = P > S ? String(std::size_t(P - S - 1), '#') + "0" : String("0");
        String Display = IntPart;
        for (Integer Pos = Integer(Display.size()) - 2; Pos > 1; Pos -= 3) Display.insert(std::size_t(Pos - 1), ",");
        String Edit = IntPart;
        if (S > 0) {
          Display += "." + String(std::size_t(S), '0');
          Edit += "." + String(std::size_t(S), '0');
        }
        Numeric->SetDisplayFormat(Display);
        Numeric->SetEditFormat(Edit);
        F->SetDisplayWidth(Integer(Display.size()) + 1);
      }
    }
  }
}

// Fields defined in the form are not touched by the dictionary. The flags are noted after the
// dictionary has had its say, so they record the state in which the fields were opened.
void TOracleDataSet::PrepareColumns() {
  if (DefaultFields()) ApplyDictionaryOptions();
  for (TField* F : *Fields()) {
    TExtraFieldInfo* Info = ExtraFieldInfo(F->FieldNo());
    if (Info == nullptr) continue;
    Info->Field = F;
    Info->OrgReadOnly = F->ReadOnly();
    Info->OrgRequired = F->Required();
    Info->QBEVariable = "zor__qbe" + IntToStr(F->FieldNo());
    Info->QBEValue = Null();
    if (TQBEFieldDef* D = FQBEDefinition->FindFieldDef(F->FieldName())) {
      Info->QBEFlags[0] = D->Queryable;
      Info->QBEFlags[1] = D->PartialMatch;
      Info->QBEFlags[2] = D->IgnoreCase;
      Info->QBEFlags[3] = D->WholeDay;
    } else {
      // Without a definition, every field except a blob can be queried, with the other options
      // off.
      Info->QBEFlags[0] = !F->IsBlob();
      Info->QBEFlags[1] = Info->QBEFlags[2] = Info->QBEFlags[3] = 0;
    }
  }
}

// Gives every data field a flag byte followed by its value. A 4-byte integer and a float after it
// start at 0 and 5, and the next field at 14. The decode plan notes the same offsets for the
// fetch, so both come from this one loop.
void TOracleDataSet::ComputeRecordSize() {
  Integer Offset = 0;
  FDecodePlan.clear();
  FPlanQuery = nullptr;
  // -1 marks field numbers without a slot; SlotOf answers null for them.
  FDataOffsets.assign(std::size_t(FExtraFieldInfo->Count()), -1);
  for (TField* F : *Fields()) {
    if (F->FieldNo() < 1) continue;
    TExtraFieldInfo* Info = ExtraFieldInfo(F->FieldNo());
    if (Info) Info->DataOffset = Offset;
    if (Info) FDataOffsets[std::size_t(F->FieldNo())] = Offset;
    if (Info && IsDataKind(F)) {
      FDecodePlan.push_back({F, Info->ColumnIndex, Offset, F->DataSize(), F->DataType(), F->IsBlob(), nullptr});
      // Browsing reads the slot in place; a blob's value lives in the record's blob list.
      if (!F->IsBlob()) F->SetRecordOffset(RecordHeaderSize + Offset);
    }
    if (IsDataKind(F)) Offset += F->DataSize() + 1;
  }
  FDataSize = Offset;
  // Rounded up to the next multiple of 8: 61 bytes become 68 / 8 * 8 = 64.
  Integer Whole = RecordHeaderSize + FDataSize + CalcFieldsSize();
  // Slots stay 8-aligned so that the header's blob-list reference is too.
  FRecordSize = (Whole + 7) / 8 * 8;
}

// The order matters: fields are needed for the column details, those for the slot offsets, and the
// offsets for the store. The query runs last, when its rows have somewhere to go.
void TOracleDataSet::InternalOpen() {
  FCurrent = -1;
  SetBookmarkSize(4);
  InternalInitFieldDefs();
  FieldDefs()->SetUpdated(true);
  if (DefaultFields()) CreateFields();
  BindFields(true);
  PrepareColumns();
  FEditBlobs.reset(CollectBlobFields());
  ComputeRecordSize();
  // Chunks are cut by the record size, so this has to follow ComputeRecordSize.
  FRecords = std::make_unique<TRecordDataList>(this);
  // Logged changes are matched to fetched rows by their ROWID, so cached updates cannot work
  // without that column.
  if (CachedUpdates && !ComponentState().Contains(csDesigning) && FRowIdColumn < 0)
    throw Exception("CachedUpdates requires a rowid!");
  FMasterRecordId = -1;
  try {
    // A statement whose table cannot be determined still opens; it just cannot be updated, unless
    // a table is named or a handler applies the changes.
    FCanUpdate = !GetUpdatingTable().empty();
  } catch (const Exception&) {
    FCanUpdate = !Trim(FUpdatingTable).empty();
  }
  ReadKeyFieldsAtOpen();
  CompileFilter();
  if (!FQBEMode) ExecuteQuery();
  FCountCached = false;
}

// An inserted master record that has not reached the server cannot have details there, so it
// counts as not positioned, as does a closed or empty master.
bool TOracleDataSet::MasterNotPositioned() const {
  if (FMaster == nullptr) return false;
  return !FMaster->Active() || FMaster->FRecords == nullptr || FMaster->IsEmpty() ||
         FMaster->UpdateStatus() == usInserted || FMaster->FQBEMode;
}

// -1 stands for no record as well as for a record still being inserted. RefreshDetails treats it
// as matching nothing.
Integer TOracleDataSet::CurrentRecordId() const {
  if (!Active() || IsEmpty() || ActiveBuffer() == nullptr) return -1;
  if (RecordHeader(ActiveBuffer())->BookmarkFlag != bfCurrent) return -1;
  return RecordHeader(ActiveBuffer())->RecordId;
}

// Pairs the names in FDetailFields with the master's fields in order and sets the query variable
// of each name. Empty names are skipped without using up a master field, and names left over at
// the end are ignored.
void TOracleDataSet::SetDetailVariables() {
  if (FMaster == nullptr || !FMaster->Active()) return;
  std::vector<TField*> MasterList;
  FMaster->GetFieldList(MasterList, FMasterFields);
  std::size_t Pos = 0, Pair = 0;
  while (Pos <= FDetailFields.size() && Pair < MasterList.size()) {
    std::size_t End = FDetailFields.find(';', Pos);
    if (End == String::npos) End = FDetailFields.size();
    String Name = Trim(FDetailFields.substr(Pos, End - Pos));
    Pos = End + 1;
    if (Name.empty()) continue;
    Variant Value = MasterList[Pair++]->Value();
    // A fixed CHAR key compares blank-padded.
    Integer Col = FRowQuery->FieldCount() > 0 ? FRowQuery->FindFieldIndex(Name) : -1;
    // The value is filled up to the column's size, so "AB" for a CHAR(5) becomes "AB" and three
    // blanks.
    if (Col >= 0 && FRowQuery->FieldInternalType(Col) == 96 && !VarIsNull(Value)) {
      String Text = VarToStr(Value);
      if (Integer(Text.size()) < FRowQuery->FieldSize(Col)) Text.append(std::size_t(FRowQuery->FieldSize(Col)) - Text.size(), ' ');
      Value = Text;
    }
    SetVariable(Name, Value);
  }
}

// A detail remembers the id of the master record it was queried for and is refreshed only when
// that differs from the current one. Reset only forgets the ids, which makes the next call refresh
// them all. Nothing happens while the controls are disabled.
void TOracleDataSet::RefreshDetails(bool Reset) {
  if (ControlsDisabled()) return;
  Integer Current = CurrentRecordId();
  for (Integer I = 0; I < FDetails->Count(); I++) {
    auto* D = static_cast<TOracleDataSet*>(FDetails->Items(I));
    if (Reset) {
      D->FMasterRecordId = -1;
      continue;
    }
    bool UpToDate = false, Refreshed = false;
    if (D->Active() && !D->FQBEMode) {
      UpToDate = Current != -1 && Current == D->FMasterRecordId;
      if (!UpToDate) {
        D->Refresh();
        Refreshed = true;
      }
    }
    // Nothing more is fetched for the old master record.
    if (!Refreshed && !UpToDate) D->FQueryExhausted = true;
  }
}

// Posts a detail before going down to its own details, because their rows depend on it being
// there.
void TOracleDataSet::PostDetails() {
  for (Integer I = 0; I < FDetails->Count(); I++) {
    auto* D = static_cast<TOracleDataSet*>(FDetails->Items(I));
    if (!D->Active()) continue;
    if ((D->State() == dsEdit || D->State() == dsInsert) && !D->FQBEMode) D->Post();
    D->PostDetails();
  }
}

// The details are refreshed before the base class tells the other listeners, so these already find
// matching detail rows. While FAdjustingDetails is set the event is swallowed entirely.
void TOracleDataSet::DataEvent(TDataEvent Event, NativeInt Info) {
  if (FAdjustingDetails) return;
  if (FDetails && FDetails->Count() > 0) {
    if (Event == deDataSetChange || Event == deDataSetScroll) {
      FPendingDetailRefresh = false;
      RefreshDetails(false);
    } else if (Event == deUpdateState && FPendingDetailRefresh) {
      RefreshDetails(false);
    }
  }
  TDataSet::DataEvent(Event, Info);
}

void TOracleDataSet::DoBeforeScroll() {
  // Pending detail edits belong to the record that is about to be left, so they are posted while
  // it is still current.
  if (FDetails->Count() > 0) PostDetails();
  TDataSet::DoBeforeScroll();
}

// Empties the store and runs the statement with the master's present values. The variables are set
// before BeforeQuery, so a handler can still change them. Rows are not read here unless
// QueryAllRecords asks for it.
void TOracleDataSet::ExecuteQuery() {
  FRecords->ClearRecords();
  TellMaster();
  // The logged changes have to be merged again with the rows of the new run.
  for (Integer I = 0; I < FChangeLog->Count(); I++) static_cast<TChangeLogItem*>(FChangeLog->Items(I))->Placed = false;
  FRecordIdCounter = 0;
  FCurrent = -1;
  FQueryExhausted = false;
  if (MasterNotPositioned()) {
    // No rows without a master record; a master that browses or edits one
    // still counts as seen, so that it is not asked again.
    bool Positioned = FMaster->Active() && (FMaster->State() == dsBrowse || FMaster->State() == dsEdit);
    FMasterRecordId = Positioned ? FMaster->CurrentRecordId() : -1;
    FFirstRow = false;
    FQueryExhausted = true;
    return;
  }
  // Record ids start again at 1, so an id noted by a detail could now mean another record; it is
  // forgotten.
  for (Integer I = 0; I < FDetails->Count(); I++) static_cast<TOracleDataSet*>(FDetails->Items(I))->FMasterRecordId = -1;
  SetDetailVariables();
  if (BeforeQuery) BeforeQuery(this);
  if (FRowQuery == FQuery) {
    FRowQuery->Execute();
  } else if (!FOwnQueryExecuted) {
    // The block opens the cursor; the cursor query then reads it.
    FQuery->Execute();
    FRowQuery->Execute();
  }
  FOwnQueryExecuted = false;
  // Executing already puts the query on its first row, so the first fetch must not call Next.
  FFirstRow = true;
  FMasterRecordId = FMaster ? FMaster->CurrentRecordId() : -1;
  if (QueryAllRecords) FetchAll();
  if (AfterQuery) AfterQuery(this);
}

// The short way takes what it can and returns at once when it does not apply; FetchRecord then
// reads the rest until it reports no further row. The busy cursor is put back also on an error.
void TOracleDataSet::FetchAll() {
  TCursor Saved = 0;
  bool Shown = Cursor() != 0 && OracleScreenCursorHook != nullptr;
  if (Shown) Saved = OracleScreenCursorHook(Cursor());
  try {
    FetchPlainRows();
    while (FetchRecord()) {
    }
  } catch (...) {
    if (Shown) OracleScreenCursorHook(Saved);
    throw;
  }
  if (Shown) OracleScreenCursorHook(Saved);
}

// Without a compiled test EvaluateFilter accepts the row, so an empty filter or a missing compiler
// hides nothing.
void TOracleDataSet::CompileFilter() {
  FFilterTest = nullptr;
  if (Active() || State() == dsOpening || FRecords)
    if (!Filter().empty() && OracleFilterCompiler) FFilterTest = OracleFilterCompiler(this, Filter(), FilterOptions());
}

// ---------------------------------------------------------------------------
// Fetching

// How a fetched column goes into its slot: the usual pairings of the column's fetch type
// and the field's type, settled once per set of fields; the rest take the general way.
TOracleDataSet::TDecodeWay TOracleDataSet::DecodeWayOf(Integer Type, TFieldType DataType, Integer Size, bool Blob) {
  using W = TDecodeWay;
  // The direct ways need the fetched form and the stored form to match byte for byte in size and
  // kind. A small integer, with 2 bytes, or a text bound for a memo goes the general way.
  const bool Float = DataType == ftFloat || DataType == ftCurrency;
  if (Type == otFloat && Float) return W::Double;
  if (Type == otInteger && !Float && Size == 4) return W::Int32;
  if (Type == otDate && DataType == ftDateTime) return W::DateTime;
  if (Type == otString && !Blob && Size > 0) return W::Text;
  return W::General;
}

namespace {

// The text, trimmed when the session asks so, and its terminator only: what follows is
// copied along but never looked at, and clearing it touched memory that a row does not need.
inline void PutText(char* Slot, Integer Size, const char* Text, std::size_t N, bool Trim) {
  // The field's size includes the terminator: with size 5, "ABCDEFG" is stored as "ABCD" and a
  // zero. Trimming removes control characters at the end as well as blanks, and it happens before
  // the cut.
  if (Trim)
    while (N > 0 && static_cast<unsigned char>(Text[N - 1]) <= ' ') --N;
  std::size_t Kept = std::min<std::size_t>(N, std::size_t(Size - 1));
  std::memcpy(Slot + 1, Text, Kept);
  Slot[1 + Kept] = 0;
  Slot[0] = 0;
}

// Works on a converted copy and leaves the fetch buffer alone. The conversion may lengthen the
// text, and PutText then cuts it to the slot.
[[gnu::noinline]] void PutConvertedText(char* Slot, Integer Size, const char* Text, std::size_t N, bool Trim) {
  String Converted = AdjustLineBreaks(String(Text, N));
  PutText(Slot, Size, Converted.data(), Converted.size(), Trim);
}

// A fetched text into its slot of Size bytes; BufferEnd ends the fetch buffer that holds it.
[[gnu::always_inline]] inline void PutFetchedText(char* Slot, Integer Size, const char* Text, Integer Length,
                                                  const void* BufferEnd, bool Trim, bool ConvertCRLF) {
  bool LineBreak = false;
  // Finding the length also reports whether a line break was seen, so texts without one skip the
  // conversion.
  std::size_t N = Oracle::FetchedTextLength(Text, Length, BufferEnd, LineBreak);
  if (ConvertCRLF && LineBreak) PutConvertedText(Slot, Size, Text, N, Trim);
  else PutText(Slot, Size, Text, N, Trim);
}

}  // namespace

// Inline: every row's texts come here.
[[gnu::always_inline]] inline void TOracleDataSet::DecodeText(const TDecodeStep& Step, char* Slot, const char* Text,
                                                              Integer Length, const TDecodeText& How) {
  const TFieldData* Data = Step.Data;
  PutFetchedText(Slot, Step.Size, Text, Length, Data->Buffer.data() + Data->Buffer.size(), How.Trim, How.ConvertCRLF);
}

// Reads the session's settings once, so that a run over many rows does not ask for each of them.
// Without a session line breaks are converted and nothing is trimmed.
TOracleDataSet::TDecodeText TOracleDataSet::DecodeTextNow() const {
  TDecodeText Text{Session() && Session()->Preferences()->TrimStringFields(), true};
  TOracleSession* QuerySession = FRowQuery->Session();
  Text.ConvertCRLF = !QuerySession || QuerySession->Preferences()->ConvertCRLF();
  return Text;
}

// Ties each step to the fetch buffer of its column and groups the steps by way. It must run again
// when the query or its fields change, since the buffers behind the pointers are then different
// ones.
void TOracleDataSet::ResolveDecodePlan() {
  for (TDecodeStep& Step : FDecodePlan) {
    Step.Data = FRowQuery->FieldData(Step.Column);
    Step.Way = DecodeWayOf(Step.Data->ExternalType, Step.DataType, Step.Size, Step.Blob);
  }
  // By way, so that each way runs as a loop of its own; the general steps keep their order.
  std::stable_sort(FDecodePlan.begin(), FDecodePlan.end(),
                   [](const TDecodeStep& A, const TDecodeStep& B) { return A.Way < B.Way; });
  // Each entry points just past the last step of its way or an earlier one. One general, two
  // double and one text step give 1, 3, 3, 3 and 4. The pointers lead into FDecodePlan, so
  // changing that vector makes them invalid.
  for (std::size_t W = 0; W < FWayEnd.size(); ++W)
    FWayEnd[W] = FDecodePlan.data() + std::count_if(FDecodePlan.begin(), FDecodePlan.end(),
                                                    [W](const TDecodeStep& S) { return std::size_t(S.Way) <= W; });
  FPlanQuery = FRowQuery;
  FPlanFieldsSet = FRowQuery->FieldsSet();
}

void TOracleDataSet::DecodeRow(TRecordBuffer Record, const TDecodeText& Text) {
  // Also covers the first row after opening, because ComputeRecordSize leaves FPlanQuery null.
  if (FPlanQuery != FRowQuery || FPlanFieldsSet != FRowQuery->FieldsSet()) ResolveDecodePlan();
  const std::size_t Row = FRowQuery->RowInBlock();
  char* const Data = Record + RecordHeaderSize;
  const TDecodeStep* Step = FDecodePlan.data();
  // Read before the slots are written, which may alias anything.
  const std::array<const TDecodeStep*, 5> Ends = FWayEnd;
  auto Through = [&](TDecodeWay Way) { return Ends[std::size_t(Way)]; };
  // A null value's flag; the element of the others.
  auto Element = [&](const TDecodeStep& S, char* Slot) -> const Byte* {
    const TFieldData* D = S.Data;
    if (D->Indicators[Row] == -1) {
      Slot[0] = 1;
      return nullptr;
    }
    Slot[0] = 0;
    return D->Buffer.data() + Row * std::size_t(D->ElementSize);
  };
  // Step runs on from one loop to the next and is not reset, so the loops have to follow the order
  // in which the plan is sorted.
  for (const TDecodeStep* End = Through(TDecodeWay::General); Step < End; ++Step) DecodeField(*Step, Record, Text);
  // Numbers, dates and short text of every row are read in place from the fetch buffers.
  for (const TDecodeStep* End = Through(TDecodeWay::Double); Step < End; ++Step) {
    char* Slot = Data + Step->Offset;
    // The value starts one byte into the slot and is not aligned, hence the copy instead of an
    // assignment.
    if (const Byte* E = Element(*Step, Slot)) std::memcpy(Slot + 1, E, 8);
  }
  for (const TDecodeStep* End = Through(TDecodeWay::Int32); Step < End; ++Step) {
    char* Slot = Data + Step->Offset;
    if (const Byte* E = Element(*Step, Slot)) std::memcpy(Slot + 1, E, 4);
  }
  for (const TDecodeStep* End = Through(TDecodeWay::DateTime); Step < End; ++Step) {
    char* Slot = Data + Step->Offset;
    const Byte* E = Element(*Step, Slot);
    if (E == nullptr) continue;
    TTimeStamp Stamp;
    // This one value goes the general way, which overwrites the slot; the rest of the row carries
    // on as usual.
    if (!Oracle::OracleDateToTimeStamp(E, Stamp)) {
      DecodeField(*Step, Record, Text);
      continue;
    }
    // Days times the milliseconds of a day plus the time: 2 days and 1000 ms give 172801000.
    double MSecs = double(Stamp.Date) * MSecsPerDay + Stamp.Time;
    std::memcpy(Slot + 1, &MSecs, 8);
  }
  for (const TDecodeStep* End = Through(TDecodeWay::Text); Step < End; ++Step) {
    char* Slot = Data + Step->Offset;
    if (const Byte* E = Element(*Step, Slot))
      DecodeText(*Step, Slot, reinterpret_cast<const char*>(E), Step->Data->Lengths[Row], Text);
  }
}

// Decodes Count rows into neighbouring records, one column after the other. It handles only the
// direct ways, so the plan must have no general step. On false the slots are partly written; as
// they have not been appended, the caller can fill them again.
bool TOracleDataSet::DecodeBlock(TRecordBuffer First, Integer Count, std::size_t FirstRow, const TDecodeText& Text) {
  const std::size_t Stride = std::size_t(FullRecordSize());
  char* const Data = First + RecordHeaderSize;
  const TDecodeStep* Step = FDecodePlan.data();
  const std::array<const TDecodeStep*, 5> Ends = FWayEnd;
  // Each column's values, indicators and lengths from the block's row FirstRow on, and its
  // slot in each record; a null value's flag, or the value's.
  auto Each = [&](const TDecodeStep& S, auto&& Value) {
    const TFieldData* D = S.Data;
    const std::size_t ElementSize = std::size_t(D->ElementSize);
    const sb2* Ind = D->Indicators.data() + FirstRow;
    const Byte* E = D->Buffer.data() + FirstRow * ElementSize;
    char* Slot = Data + S.Offset;
    // Slot moves by a whole record and E by one element, so the loop runs down a column. The
    // element behind a null is skipped without being read.
    for (Integer R = 0; R < Count; ++R, Slot += Stride, E += ElementSize) {
      if (Ind[R] == -1) {
        Slot[0] = 1;
        continue;
      }
      Slot[0] = 0;
      Value(Slot, E, FirstRow + std::size_t(R));
    }
  };
  for (const TDecodeStep* End = Ends[std::size_t(TDecodeWay::Double)]; Step < End; ++Step)
    Each(*Step, [](char* Slot, const Byte* E, std::size_t) { std::memcpy(Slot + 1, E, 8); });
  for (const TDecodeStep* End = Ends[std::size_t(TDecodeWay::Int32)]; Step < End; ++Step)
    Each(*Step, [](char* Slot, const Byte* E, std::size_t) { std::memcpy(Slot + 1, E, 4); });
  // A date that only the general way reads sends the rows one at a time.
  bool Usual = true;
  for (const TDecodeStep* End = Ends[std::size_t(TDecodeWay::DateTime)]; Step < End && Usual; ++Step)
    Each(*Step, [&](char* Slot, const Byte* E, std::size_t) {
      TTimeStamp Stamp{};
      // The column is finished even after a failure, and the loop over the columns stops after it;
      // the block is decoded again anyway.
      Usual &= Oracle::OracleDateToTimeStamp(E, Stamp);
      const double MSecs = double(Stamp.Date) * MSecsPerDay + Stamp.Time;
      std::memcpy(Slot + 1, &MSecs, 8);
    });
  if (!Usual) return false;
  for (const TDecodeStep* End = Ends[std::size_t(TDecodeWay::Text)]; Step < End; ++Step) {
    // Read before the slots are written, which may alias anything.
    const ub2* const Lengths = Step->Data->Lengths.data();
    const Byte* const BufferEnd = Step->Data->Buffer.data() + Step->Data->Buffer.size();
    const Integer Size = Step->Size;
    const TDecodeText How = Text;
    Each(*Step, [=](char* Slot, const Byte* E, std::size_t Row) {
      PutFetchedText(Slot, Size, reinterpret_cast<const char*>(E), Lengths[Row], BufferEnd, How.Trim, How.ConvertCRLF);
    });
  }
  return true;
}

// Handles every pairing of column and field type for the query's current row. Numbers, dates and
// short strings are read from the fetch buffer, the other types through the query's variants. The
// flag is written last, because an empty value may turn out to be null.
void TOracleDataSet::DecodeField(const TDecodeStep& Step, TRecordBuffer Record, const TDecodeText& How) {
  TField* F = Step.Field;
  Integer Col = Step.Column;
  char* Slot = Record + RecordHeaderSize + Step.Offset;
  TOracleBlob* Blob = nullptr;
  // The entry is added before the null test, so a null blob leaves an empty entry in the list
  // rather than none.
  if (Step.Blob) {
    auto* H = RecordHeader(Record);
    if (H->Blobs == nullptr) H->Blobs = new TBlobList();
    Blob = H->Blobs->Add(F);
  }
  const TFieldData* Data = Step.Data;
  Integer Type = Data->ExternalType;
  bool IsNull = false;
  char* P = Slot + 1;
  Integer Size = Step.Size;
  if (Type == otInteger || Type == otFloat || Type == otDate || Type == otString) {
    sb2 Indicator = 0;
    Integer Length = 0;
    const Byte* E = FRowQuery->FieldElement(Data, Indicator, Length);
    if (Indicator == -1) {
      Slot[0] = 1;
      return;
    }
    switch (Type) {
      case otDate: {
        // The usual date and time go straight to milliseconds; the rest (years
        // outside 1..9999, damaged bytes) take the way through TDateTime.
        TTimeStamp Stamp;
        if (Step.DataType == ftDateTime && Oracle::OracleDateToTimeStamp(E, Stamp)) {
          double MSecs = double(Stamp.Date) * MSecsPerDay + Stamp.Time;
          std::memcpy(P, &MSecs, 8);
          break;
        }
        TDateTime Value = Oracle::OracleDateToDateTime(E);
        if (Step.DataType == ftDateTime) {
          double MSecs = DateTimeToNativeMSecs(Value);
          std::memcpy(P, &MSecs, 8);
        } else if (Step.DataType == ftDate) {
          std::int32_t D = DateTimeToNativeDate(Value);
          std::memcpy(P, &D, 4);
        } else if (Step.DataType == ftTime) {
          std::int32_t T = DateTimeToNativeTime(Value);
          std::memcpy(P, &T, 4);
        } else {
          IsNull = true;
        }
        break;
      }
      case otInteger:
      case otFloat: {
        Integer I = 0;
        double D = 0;
        if (Type == otInteger) {
          std::memcpy(&I, E, sizeof I);
          D = I;
        } else {
          std::memcpy(&D, E, sizeof D);
        }
        // A float that goes into an integer field loses its fraction; it is not rounded.
        auto AsInteger = [&] { return Type == otInteger ? I : Integer(Trunc(D)); };
        if (Step.DataType == ftFloat || Step.DataType == ftCurrency) {
          std::memcpy(P, &D, 8);
        } else if (Size == 2) {
          std::int16_t S = std::int16_t(AsInteger());
          std::memcpy(P, &S, 2);
        } else if (Size == 8) {
          std::int64_t L = std::int64_t(D);
          std::memcpy(P, &L, 8);
        } else {
          std::int32_t V = AsInteger();
          std::memcpy(P, &V, 4);
        }
        break;
      }
      default: {
        // DecodeText writes the flag itself, so the code at the end must not run for it.
        if (!Blob && Size > 0) {
          DecodeText(Step, Slot, reinterpret_cast<const char*>(E), Length, How);
          return;
        }
        const char* Text = reinterpret_cast<const char*>(E);
        bool LineBreak = false;
        std::size_t N =
            Oracle::FetchedTextLength(Text, Length, Data->Buffer.data() + Data->Buffer.size(), LineBreak);
        String Converted;
        if (How.ConvertCRLF && LineBreak) {
          Converted = AdjustLineBreaks(String(Text, N));
          Text = Converted.data();
          N = Converted.size();
        }
        if (How.Trim)
          while (N > 0 && static_cast<unsigned char>(Text[N - 1]) <= ' ') --N;
        if (Blob) {
          Blob->SetData(Text, Integer(N));
          // A memo that is empty after trimming counts as null.
          IsNull = N == 0;
        }
        break;
      }
    }
    Slot[0] = IsNull ? 1 : 0;
    return;
  }
  if (FRowQuery->FieldIsNull(Col)) {
    Slot[0] = 1;
    return;
  }
  switch (Type) {
    case otLong:
    case otCLOB: {
      String S = VarToStr(FRowQuery->Field(Col));
      if (Blob) Blob->SetData(S.data(), Integer(S.size()));
      IsNull = S.empty();
      break;
    }
    case otLongRaw:
    case otBLOB:
    case otBFile: {
      Variant V = FRowQuery->Field(Col);
      // Anything that is not a byte array gives an empty value, which is stored as null.
      String S = VarIsArray(V) ? VarArrayToBytes(V) : String();
      if (Blob) Blob->SetData(S.data(), Integer(S.size()));
      IsNull = S.empty();
      break;
    }
    default:
      DatabaseError("Unexpected datatype: " + F->FieldName(), this);
  }
  Slot[0] = IsNull ? 1 : 0;
}

// The handler is asked first, and the filter expression only if the handler accepts; a row must
// pass both.
bool TOracleDataSet::TestFilter(TRecordBuffer Record) {
  bool Accept = true;
  OverRecord(Record, [&] {
    if (OnFilterRecord) OnFilterRecord(this, Accept);
    if (Accept) Accept = EvaluateFilter();
  });
  return Accept;
}

// Makes Record the active one while Body runs: in state dsFilter ActiveRecordBuffer returns
// FFetchBuffer. The former buffer and state are put back on both ways out, so calls may be nested.
void TOracleDataSet::OverRecord(TRecordBuffer Record, const std::function<void()>& Body) {
  TRecordBuffer SaveFetch = FFetchBuffer;
  FFetchBuffer = Record;
  TDataSetState Save = SetTempState(dsFilter);
  try {
    Body();
  } catch (...) {
    RestoreState(Save);
    FFetchBuffer = SaveFetch;
    throw;
  }
  RestoreState(Save);
  FFetchBuffer = SaveFetch;
}

bool TOracleDataSet::EvaluateFilter() { return FFilterTest ? FFilterTest() : true; }

TChangeLogItem* TOracleDataSet::AddChangeLogItem() {
  auto* Item = FChangeLog->AddItem<TChangeLogItem>();
  Item->SetDataSet(this);
  return Item;
}

// A detail's log may hold changes made under several master records; only those that fit the
// current one count. An insert is judged by its new image, other changes by the old one.
bool TOracleDataSet::ChangeLogItemRelevant(const TChangeLogItem* Item) const {
  if (FMaster == nullptr || !FMaster->Active()) return true;
  TRecordBuffer Image = Item->Kind == 'I' ? Item->NewRecord : Item->OldRecord;
  if (Image == nullptr) return false;
  return const_cast<TOracleDataSet*>(this)->DetailMatchesMaster(Image);
}

// Finds a logged insert whose turn has come: one logged at index 3 goes in when three records are
// stored. At the end of the rows the index no longer matters, so that no insert is left out.
TChangeLogItem* TOracleDataSet::UnplacedInsert(bool AnyIndex) const {
  for (Integer I = 0; I < FChangeLog->Count(); I++) {
    auto* E = static_cast<TChangeLogItem*>(FChangeLog->Items(I));
    if (E->Kind == 'I' && !E->Placed && (AnyIndex || E->Index == FRecords->Count()) && ChangeLogItemRelevant(E))
      return E;
  }
  return nullptr;
}

// Searches from the newest entry back, so the latest change of a row is found first. Inserts
// without an old image are passed over.
TChangeLogItem* TOracleDataSet::LoggedRowId(const String& RowId) const {
  for (Integer I = FChangeLog->Count() - 1; I >= 0; I--) {
    auto* E = static_cast<TChangeLogItem*>(FChangeLog->Items(I));
    if (E->OldRecord == nullptr) continue;
    const char* R = RecordHeader(E->OldRecord)->RowId;
    if (String(R, strnlen(R, sizeof RecordHeader(E->OldRecord)->RowId)) == RowId && ChangeLogItemRelevant(E)) return E;
  }
  return nullptr;
}

// The record joins the store even when the filter rejects it, so that a later change of the filter
// can bring it back without a query. The result tells whether it is visible.
bool TOracleDataSet::StoreFetched(TRecordBuffer Record) {
  FRecords->AppendSlot(Record);
  auto* H = RecordHeader(Record);
  H->RecordId = ++FRecordIdCounter;
  H->BookmarkFlag = bfCurrent;
  const bool Filtering = IsFiltered();
  bool Accept = !Filtering || TestFilter(Record);
  if (Accept && Filtering) FRecords->AppendFiltered(Record);
  // The first row for the master's record: its keys are protected now.
  if (Accept && FRecords->VisibleCount() == 1) TellMaster();
  return Accept;
}

// The quick way for unfiltered rows. Whole blocks are decoded straight into the store where
// possible, single rows otherwise. Returning early does no harm, because FetchAll goes on with
// FetchRecord.
void TOracleDataSet::FetchPlainRows() {
  // Without a filter, cached updates, AfterFetchRecord, a ROWID or a master to wait for, a
  // fetched row goes into the store as it comes: nothing looks at it on the way.
  if (FQBEMode || FRecords == nullptr || FQueryExhausted || CachedUpdates || IsFiltered() || AfterFetchRecord ||
      FRowIdColumn >= 0 || MasterNotPositioned())
    return;
  const TDecodeText Text = DecodeTextNow();
  const Integer DataLength = FRecordSize - RecordHeaderSize;
  const std::size_t CalcSize = std::size_t(CalcFieldsSize());
  auto Prepare = [&](TRecordBuffer Record) {
    auto* H = RecordHeader(Record);
    H->Blobs = nullptr;
    std::memset(H->RowId, 0, sizeof H->RowId);
    H->DataLength = DataLength;
    // Setting every byte to 1 sets the flag byte of each calculated field, which marks them null.
    if (CalcSize > 0) std::memset(Record + RecordHeaderSize + FDataSize, 1, CalcSize);
  };
  // Rows of the block left to take one at a time (after a date only the general way reads).
  Integer OneByOne = 0;
  for (;;) {
    if (!FFirstRow) FRowQuery->Next();
    FFirstRow = false;
    if (FRowQuery->Eof()) return;
    // The rest of the block at once, a column at a time, when every stored field is read in
    // place: the rows' loop and each column's setup are paid once a block.
    if (OneByOne > 0) {
      --OneByOne;
    } else {
      if (FPlanQuery != FRowQuery || FPlanFieldsSet != FRowQuery->FieldsSet()) ResolveDecodePlan();
      // True when no step has to go the general way, which is the condition for DecodeBlock. The
      // plan was brought up to date just before, as FWayEnd would otherwise be stale.
      if (FWayEnd[std::size_t(TDecodeWay::General)] == FDecodePlan.data()) {
        Integer Count = 0;
        TRecordBuffer First = FRecords->FreeSlots(FRowQuery->RowsLeftInBlock(), Count);
        const std::size_t Stride = std::size_t(FRecordSize);
        if (DecodeBlock(First, Count, FRowQuery->RowInBlock(), Text)) {
          const bool WasEmpty = FRecords->Count() == 0;
          for (Integer R = 0; R < Count; ++R) {
            TRecordBuffer Record = First + std::size_t(R) * Stride;
            Prepare(Record);
            auto* H = RecordHeader(Record);
            H->RecordId = ++FRecordIdCounter;
            H->BookmarkFlag = bfCurrent;
          }
          FRecords->AppendSlots(First, Count);
          FFetchBuffer = First + std::size_t(Count - 1) * Stride;
          // Leaves the query on the last row taken, so that Next at the top reaches the first new
          // one. With 25 rows left and 10 free slots, ten are stored, the query moves on by 9, and
          // Next goes to the eleventh.
          FRowQuery->MoveInBlock(Count - 1);
          // The first row for the master's record: its keys are protected now.
          if (WasEmpty) TellMaster();
          continue;
        }
        // The current row is decoded right below, so one less than the rows left remains for the
        // following rounds. After that the block way is tried again.
        OneByOne = FRowQuery->RowsLeftInBlock() - 1;
      }
    }
    TRecordBuffer Record = FRecords->NextFreeSlot();
    FFetchBuffer = Record;
    Prepare(Record);
    auto* H = RecordHeader(Record);
    try {
      DecodeRow(Record, Text);
    } catch (...) {
      // The slot has not been appended and will be reused, and its blob pointer would then be
      // overwritten and the list lost.
      FRecords->FreeRecordBlobs(Record);
      throw;
    }
    FRecords->AppendSlot(Record);
    H->RecordId = ++FRecordIdCounter;
    H->BookmarkFlag = bfCurrent;
    // The first row for the master's record: its keys are protected now.
    if (FRecords->Count() == 1) TellMaster();
  }
}

// Reads until a visible record is stored and returns true, or false when there is none. Rows
// hidden by the filter are stored on the way. With cached updates, logged inserts, updates and
// deletes are merged into the stream of rows.
bool TOracleDataSet::FetchRecord() {
  if (FQBEMode || FRecords == nullptr) return false;
  for (;;) {
    TRecordBuffer Record = FRecords->NextFreeSlot();
    FFetchBuffer = Record;
    auto* H = RecordHeader(Record);
    H->Blobs = nullptr;
    std::memset(H->RowId, 0, sizeof H->RowId);
    H->DataLength = FRecordSize - RecordHeaderSize;
    if (CalcFieldsSize() > 0) std::memset(Record + RecordHeaderSize + FDataSize, 1, std::size_t(CalcFieldsSize()));
    if (CachedUpdates) {
      // Logged inserts go back where they were; the rest follow the last row.
      bool AtEnd = FQueryExhausted || FRowQuery->Eof();
      if (TChangeLogItem* E = UnplacedInsert(AtEnd)) {
        E->CopyNewRecordTo(Record);
        bool Visible = StoreFetched(Record);
        // The record has a new id in this run, so the log entry takes it over and can be found by
        // it later.
        E->SetRecordId(H->RecordId);
        E->Index = FRecords->Count() - 1;
        E->Placed = true;
        if (Visible) return true;
        continue;
      }
      if (AtEnd) return false;
    }
    if (MasterNotPositioned() || FQueryExhausted) return false;
    if (!FFirstRow) FRowQuery->Next();
    FFirstRow = false;
    if (FRowQuery->Eof()) {
      // Goes round once more: the end is now known, and inserts that are still waiting are placed
      // before the method gives up.
      if (CachedUpdates) continue;
      return false;
    }
    TChangeLogItem* Logged = nullptr;
    if (CachedUpdates && FRowIdColumn >= 0) {
      Logged = LoggedRowId(FRowQuery->FieldAsString(FRowIdColumn));
      if (Logged) {
        Logged->Placed = true;
        if (Logged->Kind == 'D') {
          // A deleted row uses up an id but no slot; the next round is handed the same slot again.
          Logged->SetRecordId(++FRecordIdCounter);
          continue;
        }
        // An updated row is shown with the logged values, so the fetched ones are not decoded at
        // all.
        Logged->CopyNewRecordTo(Record);
      }
    }
    if (Logged == nullptr) {
      try {
        DecodeRow(Record, DecodeTextNow());
      } catch (...) {
        FRecords->FreeRecordBlobs(Record);
        throw;
      }
    }
    if (FRowIdColumn >= 0) {
      String R = FRowQuery->FieldAsString(FRowIdColumn);
      std::memcpy(H->RowId, R.data(), std::min<std::size_t>(R.size(), 18));
    }
    bool Accept = StoreFetched(Record);
    if (Logged) {
      Logged->Index = FRecords->Count() - 1;
      Logged->SetRecordId(H->RecordId);
    }
    if (AfterFetchRecord) {
      TAfterFetchRecordAction Action = afContinue;
      Integer Save = FCurrent;
      // Puts the position on the newest visible record while the handler runs, so that it can read
      // the fields; the old position returns afterwards, also on an error.
      FCurrent = FRecords->VisibleCount() - 1;
      try {
        AfterFetchRecord(this, Accept, Action);
      } catch (...) {
        FCurrent = Save;
        throw;
      }
      FCurrent = Save;
      // Cancel ends this call but lets a later one go on. Stop keeps the row and reads no more.
      // Abort also throws away every record stored so far.
      switch (Action) {
        case afCancel:
          return false;
        case afStop:
          FQueryExhausted = true;
          break;
        case afAbort:
          FQueryExhausted = true;
          FRecords->ClearRecords();
          FCurrent = -1;
          return false;
        default:
          break;
      }
    }
    if (Accept) return true;
  }
}

// At least the header is allocated, so the header can be written even when no record size has been
// worked out.
TRecordBuffer TOracleDataSet::AllocRecordBuffer() {
  TRecordBuffer B = AllocAligned(std::size_t(std::max(FRecordSize, RecordHeaderSize)));
  std::memset(B, 0, std::size_t(std::max(FRecordSize, RecordHeaderSize)));
  RecordHeader(B)->DataLength = FRecordSize - RecordHeaderSize;
  return B;
}

// The blob list is left alone: GetRecord copies the stored record's bytes, so the buffer only
// shares a list that the store owns.
void TOracleDataSet::FreeRecordBuffer(TRecordBuffer& Buffer) {
  if (Buffer) FreeAligned(Buffer);
  Buffer = nullptr;
}

// Moves FCurrent as asked and copies the record there into Buffer, then has the calculated fields
// worked out in that copy. Rows that are not in the store yet are fetched on the way.
TGetResult TOracleDataSet::GetRecord(TRecordBuffer Buffer, TGetMode GetMode, bool DoCheck) {
  // A walk's next stored record, the commonest case.
  if (GetMode == gmNext && FCurrent >= -1)
    if (TRecordBuffer Next = FRecords->VisibleAfter(FCurrent)) {
      ++FCurrent;
      std::memcpy(Buffer, Next, std::size_t(FRecordSize));
      RecordHeader(Buffer)->BookmarkFlag = bfCurrent;
      GetCalcFields(Buffer);
      return grOK;
    }
  Integer Count = FRecords->VisibleCount();
  TGetResult Result = grOK;
  // FCurrent runs from -1, before the first record, to the visible count, after the last; both
  // ends are allowed between calls.
  switch (GetMode) {
    case gmNext:
      if (FCurrent < Count - 1)
        FCurrent++;
      else if (FetchRecord())
        FCurrent = FRecords->VisibleCount() - 1 < FCurrent + 1 ? FRecords->VisibleCount() - 1 : FCurrent + 1;
      else
        Result = grEOF;
      break;
    case gmPrior:
      // After InternalLast on ten records FCurrent is 10, and the step back gives 9, the last one.
      // The minimum covers a list that has become shorter since.
      if (FCurrent > 0)
        FCurrent = std::min(FCurrent, Count) - 1;
      else
        Result = grBOF;
      break;
    case gmCurrent:
      if (FCurrent < 0 || FCurrent >= Count)
        if (!FetchRecord()) Result = grError;
      break;
  }
  // Checked again because a fetch can succeed and still leave the position outside the list.
  if (Result == grOK && (FCurrent < 0 || FCurrent >= FRecords->VisibleCount())) Result = grError;
  if (Result == grOK) {
    std::memcpy(Buffer, FRecords->RecordAt(FCurrent), std::size_t(FRecordSize));
    RecordHeader(Buffer)->BookmarkFlag = bfCurrent;
    GetCalcFields(Buffer);
  } else if (Result == grError && DoCheck) {
    DatabaseError("No Records", this);
  }
  return Result;
}

void TOracleDataSet::InternalLast() {
  // Past the last record read, also when a fetch failed on the way: the records read stay in view.
  try {
    FetchAll();
  } catch (...) {
    FCurrent = FRecords->VisibleCount();
    throw;
  }
  // One past the end, so that the next step back lands on the last record.
  FCurrent = FRecords->VisibleCount();
}

// A bookmark is the 4-byte record id, the size set in InternalOpen. Unlike a position it stays
// valid when other records are inserted or deleted.
void TOracleDataSet::GetBookmarkData(TRecordBuffer Buffer, void* Data) const {
  std::memcpy(Data, &RecordHeader(Buffer)->RecordId, 4);
}

void TOracleDataSet::SetBookmarkData(TRecordBuffer Buffer, const void* Data) {
  std::memcpy(&RecordHeader(Buffer)->RecordId, Data, 4);
}

TBookmarkFlag TOracleDataSet::GetBookmarkFlag(TRecordBuffer Buffer) const {
  return TBookmarkFlag(RecordHeader(Buffer)->BookmarkFlag);
}

void TOracleDataSet::SetBookmarkFlag(TRecordBuffer Buffer, TBookmarkFlag Value) {
  RecordHeader(Buffer)->BookmarkFlag = std::uint8_t(Value);
}

Integer TOracleDataSet::FindRecordById(Integer Id) const { return FRecords ? FRecords->VisibleIndexOfId(Id) : -1; }

// Looks the id up among the visible records, so a record hidden by the filter raises as well.
void TOracleDataSet::InternalGotoBookmark(const void* Bookmark) {
  std::int32_t Id;
  std::memcpy(&Id, Bookmark, 4);
  Integer I = FindRecordById(Id);
  if (I < 0) DatabaseError("Bookmark not found (" + IntToStr(Id) + ")", this);
  FCurrent = I;
}

void TOracleDataSet::InternalSetToRecord(TRecordBuffer Buffer) { InternalGotoBookmark(&RecordHeader(Buffer)->RecordId); }

bool TOracleDataSet::BookmarkValid(const TBookmark& Value) const {
  if (Value.size() != 4 || FRecords == nullptr) return false;
  std::int32_t Id;
  std::memcpy(&Id, Value.data(), 4);
  return FindRecordById(Id) >= 0;
}

// Compares ids and not positions, so a record inserted later may come out as greater wherever it
// stands. An empty bookmark sorts after the others.
Integer TOracleDataSet::CompareBookmarks(const TBookmark& Bookmark1, const TBookmark& Bookmark2) const {
  if (Bookmark1.empty() && Bookmark2.empty()) return 0;
  if (Bookmark1.empty()) return 1;
  if (Bookmark2.empty()) return -1;
  std::int32_t A = 0, B = 0;
  std::memcpy(&A, Bookmark1.data(), std::min<std::size_t>(4, Bookmark1.size()));
  std::memcpy(&B, Bookmark2.data(), std::min<std::size_t>(4, Bookmark2.size()));
  return A < B ? -1 : A > B ? 1 : 0;
}

// Filling with 1 sets every flag byte, which makes all fields null. The blob pointer is dropped
// without a delete, since the list it refers to belongs to a stored record.
void TOracleDataSet::InternalInitRecord(TRecordBuffer Buffer) {
  std::memset(Buffer + RecordHeaderSize, 1, std::size_t(FDataSize + CalcFieldsSize()));
  RecordHeader(Buffer)->Blobs = nullptr;
  std::memset(RecordHeader(Buffer)->RowId, 0, sizeof RecordHeader(Buffer)->RowId);
}

// A filter looks at the stored record itself, so no calculation may write into it at that point.
void TOracleDataSet::CalculateFields(TRecordBuffer Buffer) {
  if (State() == dsFilter) return;
  TDataSet::CalculateFields(Buffer);
}

void TOracleDataSet::ClearCalcFields(TRecordBuffer Buffer) {
  std::memset(Buffer + RecordHeaderSize + FDataSize, 1, std::size_t(CalcFieldsSize()));
}

// A negative index is taken as the first record; an index past the end gives null.
TRecordBuffer TOracleDataSet::StoredRecordAt(Integer Index) const {
  if (FRecords == nullptr) return nullptr;
  Index = std::max(Index, 0);
  if (Index >= FRecords->VisibleCount()) return nullptr;
  return FRecords->RecordAt(Index);
}

// Decides which copy of the record the fields read and write in the current state: the shown
// buffer, the calculation buffer, the record under a filter test or the stored image. Null means
// that there is no record, and the callers treat it as no value.
TRecordBuffer TOracleDataSet::ActiveRecordBuffer() const {
  switch (State()) {
    case dsBrowse:
    case dsCurValue:
      return IsEmpty() ? nullptr : ActiveBuffer();
    case dsEdit:
    case dsInsert:
      return ActiveBuffer();
    case dsCalcFields:
      return CalcBuffer();
    case dsFilter:
      return FFetchBuffer;
    case dsNewValue:
    case dsOldValue: {
      // A record set for a running operation takes precedence over what the controls show.
      if (FOperationRecord) return FOperationRecord;
      // With cached updates the old values are the logged image from before
      // the first change.
      if (State() == dsOldValue && CachedUpdates && !IsEmpty() && ActiveBuffer() &&
          RecordHeader(ActiveBuffer())->BookmarkFlag == bfCurrent)
        if (TChangeLogItem* E = LoggedRecordId(RecordHeader(ActiveBuffer())->RecordId); E && E->Kind != 'I')
          return E->OldRecord;
      // The stored image of the record the controls show; a record being
      // inserted has none of its own.
      if (!IsEmpty() && ActiveBuffer()) {
        if (RecordHeader(ActiveBuffer())->BookmarkFlag != bfCurrent) {
          if (State() == dsOldValue) return nullptr;
        } else if (Integer I = FindRecordById(RecordHeader(ActiveBuffer())->RecordId); I >= 0) {
          return FRecords->RecordAt(I);
        }
      }
      return StoredRecordAt(FCurrent);
    }
    default:
      return nullptr;
  }
}

// Returns the address of the flag byte, with the value one byte further on. Fields with a positive
// number lie in the data area, the others behind it at their own offset.
char* TOracleDataSet::SlotOf(TRecordBuffer Record, const TField* Field) const {
  if (Field->FieldNo() > 0) {
    if (std::size_t(Field->FieldNo()) < FDataOffsets.size()) {
      Integer Offset = FDataOffsets[std::size_t(Field->FieldNo())];
      return Offset < 0 ? nullptr : Record + RecordHeaderSize + Offset;
    }
    TExtraFieldInfo* Info = ExtraFieldInfo(Field->FieldNo());
    if (Info == nullptr) return nullptr;
    return Record + RecordHeaderSize + Info->DataOffset;
  }
  return Record + RecordHeaderSize + FDataSize + Field->Offset();
}

// Returns false for null; without a Buffer it only answers whether there is a value. A negative
// field number turns into a huge unsigned one and so fails the range test of the quick way. A blob
// only reports whether it has content, as its bytes are read through a stream.
bool TOracleDataSet::GetFieldData(TField* Field, void* Buffer) {
  // Browsing, a stored field reads its slot in the shown record: every cell of a
  // grid and every field of an export comes here.
  if (std::size_t No = std::size_t(Field->FieldNo());
      State() == dsBrowse && No < FDataOffsets.size() && FDataOffsets[No] >= 0 && !Field->IsBlob()) {
    if (IsEmpty()) return false;
    const char* Slot = ActiveBuffer() + RecordHeaderSize + FDataOffsets[No];
    if (Slot[0] != 0) return false;
    if (Buffer) std::memcpy(Buffer, Slot + 1, std::size_t(Field->DataSize()));
    return true;
  }
  TRecordBuffer B = ActiveRecordBuffer();
  if (B == nullptr) return false;
  if (Field->IsBlob()) {
    TBlobList* Blobs = RecordHeader(B)->Blobs;
    TOracleBlob* Blob = Blobs ? Blobs->BlobByField(Field) : nullptr;
    return Blob != nullptr && Blob->Size > 0;
  }
  char* Slot = SlotOf(B, Field);
  if (Slot == nullptr || Slot[0] != 0) return false;
  if (Buffer) std::memcpy(Buffer, Slot + 1, std::size_t(Field->DataSize()));
  return true;
}

void TOracleDataSet::SetFieldData(TField* Field, const void* Buffer) {
  TRecordBuffer B = ActiveRecordBuffer();
  if (B == nullptr) return;
  // Values set as defaults, in the example record or in another state go in without validation.
  bool Checked = (State() == dsEdit || State() == dsInsert) && !FQBEMode && !FApplyingDefaults;
  if (Checked) Field->Validate(Buffer);
  char* Slot = SlotOf(B, Field);
  if (Slot == nullptr) return;
  Integer Size = Field->DataSize();
  bool IsString = Field->DataType() == ftString || Field->DataType() == ftFixedChar;
  // An empty string is stored as null, which is also how Oracle treats it.
  if (Buffer == nullptr || (IsString && static_cast<const char*>(Buffer)[0] == 0)) {
    Slot[0] = 1;
  } else {
    Slot[0] = 0;
    std::memcpy(Slot + 1, Buffer, std::size_t(Size));
    // The value fills the bytes 1 to Size, so this puts a terminator into the last of them even
    // when the text is too long.
    if (IsString && Size > 0) Slot[Size] = 0;
  }
  // Runs after the value is stored, so that a constraint sees the record as it would be.
  if (Checked) CheckConstraints(this, Field);
  if (State() != dsCalcFields && State() != dsFilter && State() != dsNewValue)
    DataEvent(deFieldChange, reinterpret_cast<NativeInt>(Field));
}

// The caller owns the stream and has to delete it; a change is announced only then.
TStream* TOracleDataSet::CreateBlobStream(TField* Field, TBlobStreamMode Mode) {
  auto* Blob = dynamic_cast<TBlobField*>(Field);
  if (Blob == nullptr) DatabaseErrorFmt("Field '%s' is not a blob field", this, Field->DisplayName());
  return new TOracleBlobStream(Blob, Mode);
}

void TOracleDataSet::CloseBlob(TField* Field) {
  if (FEditBlobs)
    if (TOracleBlob* B = FEditBlobs->BlobByField(Field)) B->Clear();
}

// ---------------------------------------------------------------------------
// Counting, numbering, filtering, closing

void TOracleDataSet::CopyVariablesInto(TOracleQuery* Query) const {
  // Copies only the variables that the query's text mentions, so the text has to be set before.
  // Names that the dataset does not know are skipped.
  std::unique_ptr<TStringList> Names(Oracle::FindVariables(Query->SQL()->Text(), false));
  for (Integer I = 0; I < Names->Count(); I++) {
    String Name = Names->Strings(I);
    Integer At = FQuery->VariableIndex(Name);
    if (At < 0) continue;
    Query->DeclareVariable(Name, FQuery->VariableType(At));
    Query->SetVariable(Name, FQuery->GetVariable(Name));
  }
}

// Counts on the server by putting the statement into "select count(*) from (...)". The tail is
// left out, since an order does not change the count. In query-by-example mode the example's
// conditions are joined to the existing ones with "and".
Integer TOracleDataSet::CountQueryHits() {
  if (IsCursorDataSet()) throw Exception("Cannot count query hits for cursor dataset");
  // In query-by-example mode the example being typed is counted; the
  // dataset's own SQL is left as it is.
  if (FQBEMode && State() == dsInsert) UpdateRecord();
  String Head, Keyword, Condition, Tail;
  OracleSQL::SplitWhereClause(FQBEMode ? QBEBaseText() : FQuery->SQL()->Text(), Head, Keyword, Condition, Tail);
  TOracleQuery* Q = AuxiliaryQuery();
  Q->Clear();
  Q->DeleteVariables();
  auto Statement = [&](const String& Where) {
    Q->SQL()->Clear();
    Q->SQL()->Add("select count(*) from (");
    Q->SQL()->Add(Head);
    Q->SQL()->Add(Where.empty() ? String(")") : Keyword + " " + Where + ")");
  };
  // Set once without the example, so that CopyVariablesInto finds the dataset's variables; the
  // text is built again if the example adds conditions.
  Statement(Condition);
  CopyVariablesInto(Q);
  if (FQBEMode) {
    String Example = QBEConditions(Q, true);
    if (!Example.empty()) Statement(Condition.empty() ? Example : "(" + Condition + ")\r\nand\r\n(" + Example + ")");
  }
  Q->Execute();
  return Q->Eof() ? 0 : Q->FieldAsInteger(0);
}

// With CountAllRecords and no filter the server counts, and the number is kept until a refresh or
// close. Otherwise only the records fetched so far and visible are counted.
Integer TOracleDataSet::GetRecordCount() {
  CheckActive();
  if (CountAllRecords && !Filtered()) {
    // The example changes as it is typed: no cache in query-by-example mode.
    if (!FCountCached || FQBEMode) {
      FCount = CountQueryHits();
      FCountCached = true;
    }
    return FCount;
  }
  return FRecords->VisibleCount();
}

// Numbers start at 1. Before the first record the answer is 1 if there are records and 0 if not.
Integer TOracleDataSet::GetRecNo() {
  UpdateCursorPos();
  if (FCurrent >= 0) return FCurrent + 1;
  return GetRecordCount() > 0 ? 1 : 0;
}

void TOracleDataSet::SetRecNo(Integer Value) {
  CheckActive();
  UpdateCursorPos();
  if (Value >= 0 && Value <= FRecords->VisibleCount() && Value - 1 != FCurrent) {
    CheckBrowseMode();
    FCurrent = Value - 1;
    Resync({});
    DoAfterScroll();
  }
  // Past the fetched rows: move there, fetching on the way. The last row
  // counts too, so that RecNo := RecordCount reaches it.
  if (CountAllRecords) {
    // After a direct jump Now equals Value and nothing more happens. From row 5 to row 40, beyond
    // the fetched ones, this moves by 35.
    Integer Now = RecNo();
    if (Value != Now && Value >= 1 && Value <= RecordCount()) MoveBy(Value - Now);
  }
}

// Tests the records that are already stored and runs no query. The position returns to the first
// record, because the old one may be hidden now.
void TOracleDataSet::Refilter() {
  if (!Active()) return;
  if (IsFiltered()) {
    FRecords->ClearFiltered();
    try {
      for (Integer I = 0; I < FRecords->Count(); I++) {
        auto* R = static_cast<TRecordBuffer>(FRecords->Items(I));
        if (TestFilter(R)) FRecords->AppendFiltered(R);
      }
    } catch (...) {
      // A text that fails on a row (a name that is no field) leaves every row
      // shown, not a half-made list that the controls' bookmarks miss.
      FRecords->ClearFiltered();
      TDataSet::SetFiltered(false);
      First();
      throw;
    }
  }
  First();
}

void TOracleDataSet::SetFilterText(const String& Value) {
  TDataSet::SetFilterText(Value);
  // Dropped before compiling, so that a text which fails to compile does not leave the old test at
  // work.
  FFilterTest = nullptr;
  if (Active() && !Filter().empty()) CompileFilter();
  if (Active() && Filtered()) Refilter();
}

void TOracleDataSet::SetFilterOptions(TFilterOptions Value) {
  TDataSet::SetFilterOptions(Value);
  FFilterTest = nullptr;
  if (Active() && !Filter().empty()) CompileFilter();
  if (Active() && Filtered()) Refilter();
}

void TOracleDataSet::SetFiltered(bool Value) {
  // A pending edit is settled before the list of visible records changes under it.
  if (Active()) CheckBrowseMode();
  TDataSet::SetFiltered(Value);
  Refilter();
}

// Turns a positive size into 0, so block reading is not switched on for this dataset.
void TOracleDataSet::SetBlockReadSize(Integer Value) { TDataSet::SetBlockReadSize(Value > 0 ? 0 : Value); }

// Detail edits are posted before the store is emptied, while their master record still exists. The
// cached count goes, as the server may hold other rows now.
void TOracleDataSet::InternalRefresh() {
  FCountCached = false;
  if (FQBEMode) throw Exception("Operation not allowed in QBE mode");
  PostDetails();
  ExecuteQuery();
  FCurrent = -1;
}

// Errors are swallowed so that closing can run to its end. The row query must go back to FQuery,
// since the cursor query it may point to is destroyed.
void TOracleDataSet::FreeStatements() {
  try {
    FAuxQuery.reset();
  } catch (...) {
  }
  try {
    if (FCursorQuery) {
      FCursorQuery->Close();
      FCursorQuery.reset();
    }
  } catch (...) {
    FCursorQuery.reset();
  }
  FRowQuery = FQuery;
}

// The plan holds pointers to fields and is cleared before the fields are destroyed. The log is
// emptied too, so cached changes that were not applied are lost with the close.
void TOracleDataSet::InternalClose() {
  if (FRecords) FRecords->ClearRecords();
  FRecords.reset();
  FDecodePlan.clear();
  FDataOffsets.clear();
  FPlanQuery = nullptr;
  BindFields(false);
  if (DefaultFields()) DestroyFields();
  FRecordIdCounter = 0;
  FCurrent = -1;
  // Open details now have no master record to show rows for.
  RefreshDetails(false);
  // Comes after the store is gone: the details were refreshed just before with no master record to
  // match.
  TellMaster();
  FreeStatements();
  FEditBlobs.reset();
  FChangeLog->Clear();
  FFilterTest = nullptr;
  FCountCached = false;
  FOwnQueryExecuted = false;
}

// ---------------------------------------------------------------------------
// Column references of filter expressions

IMPLEMENT_CLASS(TColumnExpression, p) {}

// Fields may be created anew between evaluations, so the kept pointer is used only if the list
// still holds it at the same index. That is compared before the field is touched, because a stale
// pointer must not be followed; then the name is checked.
TField* TColumnExpression::Field() {
  TFields* List = FDataSet->Fields();
  if (FField && FFieldIndex >= 0 && FFieldIndex < List->Count() && List->Fields(FFieldIndex) == FField &&
      FField->FieldName() == FFieldName)
    return FField;
  FField = FDataSet->FieldByName(FColumnName);
  FFieldIndex = List->IndexOf(FField);
  FFieldName = FField->FieldName();
  return FField;
}

TDateTime TColumnExpression::AsDate() { return Field()->AsDateTime(); }

String TColumnExpression::AsString() { return IsNullName() ? String() : Field()->AsString(); }

// Dates become day numbers with the time as fraction, so they can be compared and used in sums
// like other numbers.
double TColumnExpression::AsFloat() {
  TField* F = Field();
  switch (F->DataType()) {
    case ftDate:
    case ftTime:
    case ftDateTime: return F->AsDateTime();
    default: return F->AsFloat();
  }
}

Integer TColumnExpression::AsInteger() { return Field()->AsInteger(); }

bool TColumnExpression::AsBoolean() { return Field()->AsBoolean(); }

// The type steers how the expression evaluates the column. Types not listed, memos among them, are
// treated as strings.
TExprType TColumnExpression::ExprType() {
  if (IsNullName()) return etString;
  switch (Field()->DataType()) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftLargeint: return etInteger;
    case ftBoolean: return etBoolean;
    case ftFloat:
    case ftCurrency:
    case ftBCD: return etFloat;
    case ftDate:
    case ftTime:
    case ftDateTime: return etDate;
    default: return etString;
  }
}

// Makes the classes known by name, so it has to run before a form that contains them is loaded.
void RegisterOracleDataClasses() {
  RegisterClasses({TOracleDataSet::StaticClass(), TSequenceField::StaticClass(), TOracleDictionary::StaticClass(),
                   TQBEDefinition::StaticClass()});
}
