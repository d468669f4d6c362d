// An in-memory dataset for tests of the dataset machinery and of anything
// that reads data through data sources and links. Header-only, so that the
// tests of other folders can use it too.
//
//   TTestDataSet DS(nullptr);
//   DS.AddFieldDef("ID", ftInteger);
//   DS.AddFieldDef("NAME", ftString, 20);
//   DS.AddRow({1, "SMITH"});
//   DS.Open();
//
// Rows are kept as Variants, one per field definition; record buffers hold the
// native field formats. A filter text of "NAME=value" terms joined by "and"
// is understood (values quoted or plain, negative numbers, the operators "<>",
// "<", ">", "<=", ">=", terms in brackets); OnFilterRecord also works.
// SetRenumberOnRefresh makes Refresh number the records afresh, as a dataset
// that executes its query again does: a bookmark kept from before then names
// another record.
#pragma once

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/DB.h"

// Rows live in FRows in record order and FCurrent is the cursor into them. The base class sees
// only record buffers: Fill turns a row into a buffer, Decode turns a buffer back into a row. Rows
// are identified by Id rather than by position, because positions shift on insert and delete.
class TTestDataSet : public TDataSet {
public:
  // Its moves tell only its data sources: one nobody hears makes no DataEvent call.
  explicit TTestDataSet(TComponent* AOwner = nullptr) : TDataSet(AOwner) { FMovesReachOnlySources = true; }
  ~TTestDataSet() override {
    // Closing must happen here: once the base destructor runs, virtual calls no longer reach this
    // class's InternalClose and FreeRecordBuffer.
    Destroying();
    Close();
  }

  void AddFieldDef(const String& Name, TFieldType DataType, Integer Size = 0, bool Required = false) {
    FieldDefs()->Add(Name, DataType, Size, Required);
    // InternalInitFieldDefs is empty and could not supply definitions, so those added here are
    // marked as up to date.
    FieldDefs()->SetUpdated(true);
  }
  // Values in the order of the field definitions; missing ones are Null.
  void AddRow(const std::vector<Variant>& Values) {
    Row R;
    R.Id = ++FNextId;
    R.Values = Values;
    // Pads or cuts the row to one value per definition: with two definitions, {1} becomes 1 and
    // Null, and a third value is dropped. Add the definitions before the rows, since Fill indexes
    // the values by definition.
    R.Values.resize(std::size_t(FieldDefs()->Count()), Null());
    FRows.push_back(std::move(R));
  }
  Integer StoredCount() const { return Integer(FRows.size()); }
  // A stored value, by row position and field definition name.
  Variant StoredValue(Integer Row, const String& Name) const {
    // Row counts from 0 in storage order and ignores any filter; a position out of range throws
    // from at().
    return FRows.at(std::size_t(Row)).Values.at(std::size_t(FieldDefs()->Find(Name)->Index()));
  }
  void SetReadOnly(bool Value) { FReadOnly = Value; }
  void SetRenumberOnRefresh(bool Value) { FRenumber = Value; }

protected:
  struct Row {
    // Given out once by FNextId and kept through edits, so it can serve as the bookmark.
    Integer Id = 0;
    std::vector<Variant> Values;
  };
  // Buffer: header, then per definition a flag byte (1 = value) and the native
  // value, then the calculated area.
  struct Header {
    // Copied in and out as the four bytes of a bookmark, so its size must match SetBookmarkSize.
    std::int32_t Id;
    std::int32_t Flag;
    // One String per definition, owned by the buffer. They are real objects, so they are cleared
    // one by one and never with memset.
    String* Blobs;
  };

  // The order matters: the offsets need the definitions, and the buffers need FDataSize and
  // CalcFieldsSize. With ID ftInteger and NAME ftString 20 the offsets are 0 and 5, and FDataSize
  // is 5 + 22 = 27.
  void InternalOpen() override {
    FieldDefs()->Update();
    if (DefaultFields()) CreateFields();
    BindFields(true);
    FOffsets.clear();
    FDataSize = 0;
    for (Integer I = 0; I < FieldDefs()->Count(); I++) {
      FOffsets.push_back(FDataSize);
      FDataSize += 1 + NativeSize(FieldDefs()->Items(I));
    }
    FOldBuffer = AllocRecordBuffer();
    FFilterBuffer = AllocRecordBuffer();
    SetBookmarkSize(4);
    // Before the first row, so that the first gmNext starts looking at row 0.
    FCurrent = -1;
    FOpen = true;
  }
  void InternalClose() override {
    // FreeRecordBuffer takes the pointer by reference and sets it to null, so a later close does
    // not free it again. FRows is left alone, and the data is there on reopening.
    if (FOldBuffer) FreeRecordBuffer(FOldBuffer);
    if (FFilterBuffer) FreeRecordBuffer(FFilterBuffer);
    BindFields(false);
    if (DefaultFields()) DestroyFields();
    FOpen = false;
  }
  bool IsCursorOpen() const override { return FOpen; }
  void InternalInitFieldDefs() override {}

  TRecordBuffer AllocRecordBuffer() override {
    std::size_t Size = sizeof(Header) + std::size_t(FDataSize + CalcFieldsSize());
    auto* B = new char[Size];
    // Zeroed flag bytes mean that every field of a new buffer is null.
    std::memset(B, 0, Size);
    reinterpret_cast<Header*>(B)->Blobs = new String[std::size_t(FieldDefs()->Count())];
    return B;
  }
  void FreeRecordBuffer(TRecordBuffer& Buffer) override {
    delete[] reinterpret_cast<Header*>(Buffer)->Blobs;
    delete[] Buffer;
    Buffer = nullptr;
  }
  Integer GetRecordSize() const override { return FDataSize; }

  // Moves FCurrent to the next row that Accept lets through and fills Buffer only on grOK. The
  // cursor ranges from -1, before the first row, to N, after the last. With three rows of which
  // only row 2 is visible, gmNext from -1 gives row 2, a second gmNext leaves 3 and grEOF, and
  // gmPrior then returns to row 2.
  TGetResult GetRecord(TRecordBuffer Buffer, TGetMode GetMode, bool DoCheck) override {
    Integer N = Integer(FRows.size());
    TGetResult Result = grOK;
    switch (GetMode) {
      case gmNext: {
        Integer I = std::max(FCurrent, -1) + 1;
        while (I < N && !Accept(I)) I++;
        if (I >= N) {
          FCurrent = N;
          Result = grEOF;
        } else {
          FCurrent = I;
        }
        break;
      }
      case gmPrior: {
        // The min brings a cursor beyond the end back into range: 5 with three rows starts the
        // search at row 2.
        Integer I = std::min(FCurrent, N) - 1;
        while (I >= 0 && !Accept(I)) I--;
        if (I < 0) {
          FCurrent = -1;
          Result = grBOF;
        } else {
          FCurrent = I;
        }
        break;
      }
      case gmCurrent:
        // A row that the filter hides counts as an error here, just like a cursor off either end.
        if (FCurrent < 0 || FCurrent >= N || !Accept(FCurrent)) Result = grError;
        break;
    }
    if (Result == grOK) {
      Fill(Buffer, FRows[std::size_t(FCurrent)]);
      SetBookmarkFlag(Buffer, bfCurrent);
      // Comes last because calculated fields are worked out from the stored values just filled in.
      GetCalcFields(Buffer);
    } else if (Result == grError && DoCheck) {
      DatabaseError("No records", this);
    }
    return Result;
  }

  // Parks the cursor outside the rows, as InternalLast does at the other end; the next gmNext or
  // gmPrior then finds the nearest visible row.
  void InternalFirst() override { FCurrent = -1; }
  void InternalRefresh() override {
    if (!FRenumber) return;
    // from the last row on, so that no record keeps its number
    Integer N = Integer(FRows.size());
    for (Integer I = 0; I < N; I++) FRows[std::size_t(I)].Id = N - I;
    // The Ids now run from 1 to N, so the next new row gets N + 1 and stays unique.
    FNextId = N;
  }
  void InternalLast() override { FCurrent = Integer(FRows.size()); }
  void GetBookmarkData(TRecordBuffer Buffer, void* Data) const override {
    std::memcpy(Data, &reinterpret_cast<Header*>(Buffer)->Id, 4);
  }
  void SetBookmarkData(TRecordBuffer Buffer, const void* Data) override {
    std::memcpy(&reinterpret_cast<Header*>(Buffer)->Id, Data, 4);
  }
  TBookmarkFlag GetBookmarkFlag(TRecordBuffer Buffer) const override {
    return TBookmarkFlag(reinterpret_cast<Header*>(Buffer)->Flag);
  }
  void SetBookmarkFlag(TRecordBuffer Buffer, TBookmarkFlag Value) override {
    reinterpret_cast<Header*>(Buffer)->Flag = Value;
  }
  void InternalGotoBookmark(const void* Bookmark) override {
    std::int32_t Id;
    std::memcpy(&Id, Bookmark, 4);
    // The search is by Id and ignores the filter. If the row has been deleted, the error leaves
    // FCurrent where it was.
    Integer I = IndexOfId(Id);
    if (I < 0) DatabaseError("Bookmark not found", this);
    FCurrent = I;
  }
  void InternalSetToRecord(TRecordBuffer Buffer) override {
    InternalGotoBookmark(&reinterpret_cast<Header*>(Buffer)->Id);
  }
  void InternalInitRecord(TRecordBuffer Buffer) override {
    // Skips the header, so Id, bookmark flag and the Blobs pointer survive. With all flag bytes at
    // 0 each stored field reads as null; the calculated area is left to ClearCalcFields.
    std::memset(Buffer + sizeof(Header), 0, std::size_t(FDataSize));
    auto* H = reinterpret_cast<Header*>(Buffer);
    for (Integer I = 0; I < FieldDefs()->Count(); I++) H->Blobs[I].clear();
  }
  void ClearCalcFields(TRecordBuffer Buffer) override {
    std::memset(Buffer + sizeof(Header) + FDataSize, 0, std::size_t(CalcFieldsSize()));
  }

  void InternalPost() override {
    // Runs before storage is touched, so an exception from it leaves FRows unchanged.
    TDataSet::InternalPost();
    TRecordBuffer B = ActiveBuffer();
    if (State() == dsEdit) {
      Integer I = IndexOfId(reinterpret_cast<Header*>(B)->Id);
      // Replaces the values but not the Id, so bookmarks to the edited row stay valid.
      FRows[std::size_t(I)].Values = Decode(B);
      return;
    }
    Row R;
    R.Id = ++FNextId;
    R.Values = Decode(B);
    // A buffer flagged bfEOF goes to the end, any other before the current row: with FCurrent at 2
    // the new row becomes row 2 and the old one row 3. The clamp turns -1 into 0.
    Integer At = GetBookmarkFlag(B) == bfEOF ? Integer(FRows.size()) : std::clamp(FCurrent, 0, Integer(FRows.size()));
    FRows.insert(FRows.begin() + At, std::move(R));
    FCurrent = At;
    // The active buffer had no Id for the new row; without this, a later lookup by its Id would
    // not find the row.
    reinterpret_cast<Header*>(B)->Id = FRows[std::size_t(At)].Id;
  }
  void InternalAddRecord(TRecordBuffer Buffer, bool Append) override {
    // Moves the cursor to N, so that the clamp below yields the end of the rows.
    if (Append) InternalLast();
    Row R;
    R.Id = ++FNextId;
    R.Values = Decode(Buffer);
    Integer At = std::clamp(FCurrent, 0, Integer(FRows.size()));
    FRows.insert(FRows.begin() + At, std::move(R));
    FCurrent = At;
  }
  void InternalDelete() override {
    // FCurrent stays put and so names the row that followed the deleted one, or the end if there
    // was none.
    if (FCurrent >= 0 && FCurrent < Integer(FRows.size())) FRows.erase(FRows.begin() + FCurrent);
  }
  // Counts only visible rows, and runs the filter on each stored row at every call.
  Integer GetRecordCount() override {
    CheckActive();
    Integer Count = 0;
    for (Integer I = 0; I < Integer(FRows.size()); I++)
      if (Accept(I)) Count++;
    return Count;
  }
  Integer GetRecNo() override {
    if (IsEmpty() || State() == dsInsert) return -1;
    // Goes by the Id in the active buffer, not by FCurrent, because the base class may have read
    // ahead and left the cursor on another row.
    Integer Id = reinterpret_cast<Header*>(ActiveBuffer())->Id;
    Integer No = 0;
    for (Integer I = 0; I < Integer(FRows.size()); I++) {
      if (!Accept(I)) continue;
      No++;
      if (FRows[std::size_t(I)].Id == Id) return No;
    }
    return -1;
  }
  bool GetCanModify() const override { return !FReadOnly; }

public:
  // Moves to the Value-th visible record (1-based); out of range: nothing.
  void SetRecNo(Integer Value) override {
    // Comes before the search, since settling a pending edit can change the rows and their
    // positions.
    CheckBrowseMode();
    Integer No = 0;
    for (Integer I = 0; I < Integer(FRows.size()); I++) {
      // No grows only for accepted rows, because the first test short-circuits. With rows 0 and 2
      // visible, a Value of 2 stops at row 2.
      if (!Accept(I) || ++No != Value) continue;
      DoBeforeScroll();
      FCurrent = I;
      Resync(TResyncModes{rmCenter});
      DoAfterScroll();
      return;
    }
  }

protected:

public:
  void SetFiltered(bool Value) override {
    TDataSet::SetFiltered(Value);
    // The current row may be hidden under the new setting, so the dataset starts again at the
    // first visible one.
    if (Active()) First();
  }
protected:
  void SetFilterText(const String& Value) override {
    TDataSet::SetFilterText(Value);
    // While filtering is off the text has no effect on the rows, so the position is kept.
    if (Active() && Filtered()) First();
  }

public:
  bool GetFieldData(TField* Field, void* Buffer) override {
    char* Slot = SlotOf(Field);
    if (Slot == nullptr || Slot[0] == 0) return false;
    // A null Buffer only asks whether there is a value. Blob contents do not fit the slot and are
    // read through CreateBlobStream.
    if (Buffer != nullptr && !Field->IsBlob()) std::memcpy(Buffer, Slot + 1, std::size_t(Field->DataSize()));
    return true;
  }
  void SetFieldData(TField* Field, const void* Buffer) override {
    char* Slot = SlotOf(Field);
    if (Slot == nullptr) DatabaseError("No current record", this);
    // Validates before writing, so an exception leaves the old value in place.
    if (State() == dsEdit || State() == dsInsert) Field->Validate(Buffer);
    if (Buffer == nullptr) {
      // Only the flag is reset; the old bytes may remain, as readers look at the flag first.
      Slot[0] = 0;
    } else {
      Slot[0] = 1;
      std::memcpy(Slot + 1, Buffer, std::size_t(Field->DataSize()));
    }
    // Values set while calculating or filtering are no user edits and are not announced.
    if (State() != dsCalcFields && State() != dsFilter && State() != dsNewValue)
      DataEvent(deFieldChange, reinterpret_cast<NativeInt>(Field));
  }
  TStream* CreateBlobStream(TField* Field, TBlobStreamMode Mode) override {
    TRecordBuffer B = ActiveRecBuf();
    auto* Blob = static_cast<TBlobField*>(Field);
    // Without a record, or for a field that is not stored, the stream is empty and has no callback
    // to write back through.
    if (B == nullptr || Field->FieldNo() <= 0) return new TBlobStream(Blob, Mode, String(), nullptr);
    Integer I = Field->FieldNo() - 1;
    String* Value = &reinterpret_cast<Header*>(B)->Blobs[I];
    char* Flag = B + sizeof(Header) + FOffsets[std::size_t(I)];
    // The callback puts the written data into the buffer, where empty data means null. It holds
    // pointers into that buffer, so the stream must be freed before the buffer is.
    return new TBlobStream(Blob, Mode, *Value, [Value, Flag](const String& Data) {
      *Value = Data;
      *Flag = Data.empty() ? 0 : 1;
    });
  }

  bool BookmarkValid(const TBookmark& Value) const override {
    if (Value.size() != 4) return false;
    std::int32_t Id;
    std::memcpy(&Id, Value.data(), 4);
    // A bookmark to a deleted row fails here; one to a row hidden by the filter still passes.
    return IndexOfId(Id) >= 0;
  }
  Integer CompareBookmarks(const TBookmark& A, const TBookmark& B) const override {
    // Empty bookmarks are left to the base class, as they have no Id to read.
    if (A.empty() || B.empty()) return TDataSet::CompareBookmarks(A, B);
    std::int32_t IA, IB;
    std::memcpy(&IA, A.data(), 4);
    std::memcpy(&IB, B.data(), 4);
    // Compares Ids, not positions: a row inserted between rows 1 and 2 gets Id 3 and compares
    // greater than both.
    return IA < IB ? -1 : IA > IB ? 1 : 0;
  }

protected:
  // Size of a value without its flag byte; it must agree with what Fill and Decode copy. Strings
  // have one byte more for the terminator and ftVarBytes two more for the length, so size 10 gives
  // 11 and 12. Zero marks types whose value is kept in Blobs.
  static Integer NativeSize(const TFieldDef* Def) {
    switch (Def->DataType()) {
      case ftString:
      case ftFixedChar:
        return Def->Size() + 1;
      case ftSmallint:
      case ftWord:
      case ftBoolean:
        return 2;
      case ftInteger:
      case ftAutoInc:
      case ftDate:
      case ftTime:
        return 4;
      case ftFloat:
      case ftCurrency:
      case ftBCD:
      case ftDateTime:
      case ftLargeint:
        return 8;
      case ftBytes:
        return Def->Size();
      case ftVarBytes:
        return Def->Size() + 2;
      default:
        return 0;
    }
  }

  // The buffer the fields read in the current state.
  TRecordBuffer ActiveRecBuf() const {
    switch (State()) {
      case dsBrowse:
      case dsCurValue:
        return IsEmpty() ? nullptr : ActiveBuffer();
      case dsEdit:
      case dsInsert:
      case dsNewValue:
        return ActiveBuffer();
      case dsCalcFields:
        return CalcBuffer();
      case dsFilter:
        // Accept fills this buffer before it switches to dsFilter.
        return FFilterBuffer;
      case dsOldValue: {
        if (IsEmpty()) return nullptr;
        Integer I = IndexOfId(reinterpret_cast<Header*>(ActiveBuffer())->Id);
        if (I < 0) return nullptr;
        // FRows does not change until InternalPost, so the stored row still has the values from
        // before the edit. The const_cast is needed because Fill is not const.
        const_cast<TTestDataSet*>(this)->Fill(FOldBuffer, FRows[std::size_t(I)]);
        return FOldBuffer;
      }
      default:
        return nullptr;
    }
  }

  char* SlotOf(const TField* Field) const {
    TRecordBuffer B = ActiveRecBuf();
    if (B == nullptr) return nullptr;
    // FieldNo counts from 1: NAME in the sample above is field 2 and starts at FOffsets[1], which
    // is 5. Fields without a number are found by Offset in the calculated area.
    if (Field->FieldNo() > 0) return B + sizeof(Header) + FOffsets[std::size_t(Field->FieldNo() - 1)];
    return B + sizeof(Header) + FDataSize + Field->Offset();
  }

  Integer IndexOfId(Integer Id) const {
    for (Integer I = 0; I < Integer(FRows.size()); I++)
      if (FRows[std::size_t(I)].Id == Id) return I;
    return -1;
  }

  // Variants to native values and back.
  void Fill(TRecordBuffer Buffer, const Row& R) {
    auto* H = reinterpret_cast<Header*>(Buffer);
    H->Id = R.Id;
    for (Integer I = 0; I < FieldDefs()->Count(); I++) {
      const TFieldDef* Def = FieldDefs()->Items(I);
      char* Slot = Buffer + sizeof(Header) + FOffsets[std::size_t(I)];
      const Variant& V = R.Values[std::size_t(I)];
      // Clearing first leaves the flag at 0 for a null value and zero bytes behind a short string,
      // which give it its terminator.
      std::memset(Slot, 0, std::size_t(1 + NativeSize(Def)));
      H->Blobs[I].clear();
      if (VarIsNull(V) || VarIsEmpty(V)) continue;
      Slot[0] = 1;
      char* P = Slot + 1;
      switch (Def->DataType()) {
        case ftString:
        case ftFixedChar: {
          // Cuts to the defined size: SMITHSON in a field of size 5 is stored as SMITH.
          String S = VarToStr(V).substr(0, std::size_t(Def->Size()));
          std::memcpy(P, S.data(), S.size());
          break;
        }
        case ftSmallint: {
          std::int16_t X = std::int16_t(V.AsInteger());
          std::memcpy(P, &X, 2);
          break;
        }
        case ftWord: {
          std::uint16_t X = std::uint16_t(V.AsInteger());
          std::memcpy(P, &X, 2);
          break;
        }
        case ftBoolean: {
          // True is stored as -1; Decode takes any value other than 0 as true.
          std::int16_t X = V.AsBoolean() ? -1 : 0;
          std::memcpy(P, &X, 2);
          break;
        }
        case ftInteger:
        case ftAutoInc: {
          std::int32_t X = V.AsInteger();
          std::memcpy(P, &X, 4);
          break;
        }
        case ftLargeint: {
          std::int64_t X = V.AsInt64();
          std::memcpy(P, &X, 8);
          break;
        }
        case ftFloat:
        case ftCurrency: {
          double X = V.AsDouble();
          std::memcpy(P, &X, 8);
          break;
        }
        case ftBCD: {
          std::int64_t X = V.AsCurrency().Scaled;
          std::memcpy(P, &X, 8);
          break;
        }
        case ftDate: {
          std::int32_t X = DateTimeToNativeDate(V.AsDateTime());
          std::memcpy(P, &X, 4);
          break;
        }
        case ftTime: {
          std::int32_t X = DateTimeToNativeTime(V.AsDateTime());
          std::memcpy(P, &X, 4);
          break;
        }
        case ftDateTime: {
          double X = DateTimeToNativeMSecs(V.AsDateTime());
          std::memcpy(P, &X, 8);
          break;
        }
        case ftBytes: {
          String S = VarToStr(V).substr(0, std::size_t(Def->Size()));
          std::memcpy(P, S.data(), S.size());
          break;
        }
        case ftVarBytes: {
          String S = VarToStr(V).substr(0, std::size_t(Def->Size()));
          // The actual length goes in front, so that Decode can tell the data from the zero
          // padding.
          std::uint16_t Len = std::uint16_t(S.size());
          std::memcpy(P, &Len, 2);
          std::memcpy(P + 2, S.data(), S.size());
          break;
        }
        default:
          if (NativeSize(Def) == 0) H->Blobs[I] = VarToStr(V);
          break;
      }
    }
  }

  std::vector<Variant> Decode(TRecordBuffer Buffer) const {
    std::vector<Variant> Values;
    auto* H = reinterpret_cast<Header*>(Buffer);
    for (Integer I = 0; I < FieldDefs()->Count(); I++) {
      const TFieldDef* Def = FieldDefs()->Items(I);
      const char* Slot = Buffer + sizeof(Header) + FOffsets[std::size_t(I)];
      // The flag alone decides, as the bytes behind it may be left over from an earlier value.
      if (Slot[0] == 0) {
        Values.push_back(Null());
        continue;
      }
      const char* P = Slot + 1;
      // The argument serves only to choose the type. The value is copied with memcpy because it
      // follows a flag byte and may be unaligned.
      auto Get = [P](auto X) {
        std::memcpy(&X, P, sizeof X);
        return X;
      };
      switch (Def->DataType()) {
        case ftString:
        case ftFixedChar:
          // Stops at the terminator, or at the defined size if there is none.
          Values.push_back(Variant(String(P, strnlen(P, std::size_t(Def->Size())))));
          break;
        case ftSmallint:
          Values.push_back(Variant(Integer(Get(std::int16_t()))));
          break;
        case ftWord:
          Values.push_back(Variant(Integer(Get(std::uint16_t()))));
          break;
        case ftBoolean:
          Values.push_back(Variant(Get(std::int16_t()) != 0));
          break;
        case ftInteger:
        case ftAutoInc:
          Values.push_back(Variant(Integer(Get(std::int32_t()))));
          break;
        case ftLargeint:
          Values.push_back(Variant(Int64(Get(std::int64_t()))));
          break;
        case ftFloat:
        case ftCurrency:
          Values.push_back(Variant(Get(double())));
          break;
        case ftBCD:
          Values.push_back(Variant(Currency::FromScaled(Get(std::int64_t()))));
          break;
        case ftDate:
          Values.push_back(VarFromDateTime(NativeDateToDateTime(Get(std::int32_t()))));
          break;
        case ftTime:
          Values.push_back(VarFromDateTime(NativeTimeToDateTime(Get(std::int32_t()))));
          break;
        case ftDateTime:
          Values.push_back(VarFromDateTime(NativeMSecsToDateTime(Get(double()))));
          break;
        case ftBytes:
          // Returns the full defined size, padding included: two bytes stored in a field of size 4
          // come back as four.
          Values.push_back(Variant(String(P, std::size_t(Def->Size()))));
          break;
        case ftVarBytes:
          // The stored length is capped at the defined size, so that reading stays inside the
          // slot.
          Values.push_back(Variant(String(P + 2, std::min<std::size_t>(Get(std::uint16_t()), std::size_t(Def->Size())))));
          break;
        default:
          Values.push_back(NativeSize(Def) == 0 ? Variant(H->Blobs[I]) : Null());
          break;
      }
    }
    return Values;
  }

  // Whether row I passes OnFilterRecord and the filter text.
  bool Accept(Integer I) {
    if (!Filtered()) return true;
    // Uses a buffer of its own, so that testing a row does not disturb the record being read or
    // edited.
    Fill(FFilterBuffer, FRows[std::size_t(I)]);
    // In dsFilter, ActiveRecBuf returns FFilterBuffer, so the handler and MatchesFilter read the
    // fields of row I.
    TDataSetState Save = SetTempState(dsFilter);
    bool Result = true;
    try {
      if (OnFilterRecord) OnFilterRecord(this, Result);
      if (Result && !Filter().empty()) Result = MatchesFilter(Filter());
    } catch (...) {
      // The handler may throw; without this the dataset would stay in dsFilter and go on reading
      // the filter buffer.
      RestoreState(Save);
      throw;
    }
    RestoreState(Save);
    return Result;
  }

  bool MatchesFilter(String Text) {
    // Terms "NAME=value" or "NAME<>value" joined by "and"; brackets ignored.
    for (char& C : Text)
      if (C == '(' || C == ')') C = ' ';
    // Used only to find the word in any letter case. Positions found in it are applied to Text, so
    // that the terms keep their own case.
    String Upper = UpperCase(Text);
    std::size_t Pos = 0;
    for (;;) {
      std::size_t And = Upper.find(" AND ", Pos);
      String Term = Trim(Text.substr(Pos, And == String::npos ? String::npos : And - Pos));
      if (!MatchesTerm(Term)) return false;
      if (And == String::npos) return true;
      // Skips the five characters of the separator. In "ID>1 and NAME=SMITH" it is found at 4, so
      // the next term starts at 9.
      Pos = And + 5;
    }
  }

  bool MatchesTerm(const String& Term) {
    std::size_t Op = Term.find_first_of("=<>");
    // A term without an operator, such as an empty one, lets the row pass.
    if (Op == String::npos) return true;
    std::size_t OpLen = 1;
    // In "ID>=10" the operator is two characters long and the value is 10. After a leading "=" the
    // next character always belongs to the value.
    if (Op + 1 < Term.size() && (Term[Op + 1] == '=' || Term[Op + 1] == '>') && Term[Op] != '=') OpLen = 2;
    String Oper = Term.substr(Op, OpLen);
    String Name = Trim(Term.substr(0, Op));
    String Value = Trim(Term.substr(Op + OpLen));
    bool Quoted = Value.size() >= 2 && Value.front() == '\'' && Value.back() == '\'';
    if (Quoted) Value = Value.substr(1, Value.size() - 2);
    TField* F = FieldByName(Name);
    String Actual = F->AsString();
    int Cmp;
    double A = 0, B = 0;
    // Numbers compare as numbers only when the value is unquoted: 9 is below 10, but against '10'
    // in quotes 9 is compared as text and comes after it.
    if (!Quoted && TryStrToFloat(Actual, A) && TryStrToFloat(Value, B)) {
      Cmp = A < B ? -1 : (A > B ? 1 : 0);
    } else if (FilterOptions().Contains(foCaseInsensitive)) {
      Cmp = AnsiCompareText(Actual, Value);
    } else {
      Cmp = Actual.compare(Value);
      Cmp = Cmp < 0 ? -1 : (Cmp > 0 ? 1 : 0);
    }
    if (Oper == "=") return Cmp == 0;
    if (Oper == "<>") return Cmp != 0;
    if (Oper == "<") return Cmp < 0;
    if (Oper == ">") return Cmp > 0;
    if (Oper == "<=") return Cmp <= 0;
    return Cmp >= 0;
  }

  std::vector<Row> FRows;
  // Where each definition's flag byte lies, counted from the end of the header.
  std::vector<Integer> FOffsets;
  Integer FDataSize = 0;
  // The last Id given out; it is incremented before use, so the first row gets 1.
  Integer FNextId = 0;
  // Ranges from -1 to the number of rows; both ends mean that there is no current row.
  Integer FCurrent = -1;
  bool FOpen = false;
  bool FReadOnly = false;
  bool FRenumber = false;
  // Both buffers exist only while the dataset is open, as their size depends on the field layout.
  TRecordBuffer FOldBuffer = nullptr;
  TRecordBuffer FFilterBuffer = nullptr;
};

// The message of the exception F raises, or "(no error)".
inline String ErrorText(const std::function<void()>& F) {
  // Catches only Exception and its descendants; a standard exception such as std::out_of_range
  // from StoredValue passes through to the caller.
  try {
    F();
  } catch (Exception& E) {
    return E.Message();
  }
  return "(no error)";
}
