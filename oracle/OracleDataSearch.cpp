// Searching the dataset's rows: SearchRecord and the platform's Locate and
// Lookup built on it.
#include "oracle/OracleData.h"

#include <cmath>
#include <cstring>

namespace {

// How one search value is compared.
struct TSearchValue {
  // Empty stays the kind for null values and empty strings, and matches fields for which
  // FieldIsEmpty holds.
  enum TKind { Empty, Whole, Real, Date, Text } Kind = Empty;
  Integer IntValue = 0;
  double FloatValue = 0;
  String TextValue;
};

// Oracle treats an empty string as null, so a search does not tell the two apart either.
bool FieldIsEmpty(TField* F) { return F->IsNull() || (F->DataType() == ftString && F->AsString().empty()); }

bool IsDateType(TFieldType T) { return T == ftDate || T == ftTime || T == ftDateTime; }

}  // namespace

// While it lives, field reads are directed at the given record through FFetchBuffer and the
// dsFilter state. The destructor undoes both in reverse order, which also covers the early returns
// in Matches and exceptions.
class TOracleDataSet::TRecordView {
public:
  TRecordView(TOracleDataSet* DataSet, TRecordBuffer Record) : FDataSet(DataSet), FSaved(DataSet->FFetchBuffer) {
    FDataSet->FFetchBuffer = Record;
    FState = FDataSet->SetTempState(dsFilter);
  }
  ~TRecordView() {
    FDataSet->RestoreState(FState);
    FDataSet->FFetchBuffer = FSaved;
  }

private:
  TOracleDataSet* FDataSet;
  TRecordBuffer FSaved;
  TDataSetState FState;
};

bool TOracleDataSet::IsCalculatedField(const String& FieldNames) const {
  std::vector<TField*> List;
  GetFieldList(List, FieldNames);
  for (TField* F : List)
    if (F->FieldKind() == fkCalculated || F->FieldKind() == fkLookup) return true;
  return false;
}

// Checks the options, converts the search values once, then walks the visible rows and returns the
// first matching buffer, or null. Moving to the row is left to SearchRecord, so Lookup can use the
// same search without moving.
TRecordBuffer TOracleDataSet::FindMatchingRecord(const String& FieldNames, const Variant& Values, Integer Options) {
  CheckActive();
  // Has asks for all the given bits, so each pair below refuses two options that contradict each
  // other.
  auto Has = [Options](Integer Bits) { return (Options & Bits) == Bits; };
  if (Has(srFromBeginning | srFromEnd) || Has(srFromBeginning | srFromCurrent) || Has(srFromEnd | srFromCurrent) ||
      Has(srForward | srBackward) || Has(srForward | srFromEnd) || Has(srBackward | srFromBeginning))
    throw Exception(Name() + ".SearchRecord options invalid");

  bool ByRowId = UpperCase(Trim(FieldNames)) == "ROWID";
  std::vector<TField*> List;
  if (ByRowId) {
    if (!HasRowId()) throw Exception("You cannot search a rowid if it is not included in the select list");
  } else {
    GetFieldList(List, FieldNames);
  }
  std::vector<Variant> Given;
  if (VarIsArray(Values))
    for (Integer I = VarArrayLowBound(Values, 1); I <= VarArrayHighBound(Values, 1); I++) Given.push_back(Values[I]);
  else
    Given.push_back(Values);
  // The row id search needs exactly one value; otherwise two fields, for instance, need an array
  // of two.
  if (Given.size() != (ByRowId ? 1u : List.size()))
    throw Exception(Name() + ".SearchRecord: number of fields and values do not match");

  // Wildcard and partial searches compare the fields as text whatever their type: a partial search
  // for 12 finds the number 1234, because "1234" is cut to "12" before the comparison.
  bool AsText = Has(srWildcards) || Has(srPartialMatch);
  std::vector<TSearchValue> Wanted(Given.size());
  for (std::size_t I = 0; I < Given.size(); I++) {
    const Variant& V = Given[I];
    TSearchValue& W = Wanted[I];
    if (VarIsNull(V) || VarIsEmpty(V)) continue;
    TFieldType Type = ByRowId || AsText ? ftString : List[I]->DataType();
    if (Type == ftSmallint || Type == ftInteger || Type == ftWord) {
      W.Kind = TSearchValue::Whole;
      W.IntValue = Integer(V);
    } else if (Type == ftFloat || Type == ftCurrency || Type == ftBCD) {
      W.Kind = TSearchValue::Real;
      W.FloatValue = V.AsDouble();
    } else if (IsDateType(Type)) {
      W.Kind = TSearchValue::Date;
      W.FloatValue = VarIsStr(V) ? StrToDateTime(VarToStr(V)) : V.AsDouble();
      // The field value is cut the same way in Matches, so 45000.75 and 45000.25 are equal when
      // the time is ignored.
      if (Has(srIgnoreTime)) W.FloatValue = std::trunc(W.FloatValue);
    } else {
      W.TextValue = VarToStr(V);
      // Row ids are case sensitive and keep their case.
      if (Has(srIgnoreCase) && !ByRowId) W.TextValue = AnsiUpperCase(W.TextValue);
      if (!W.TextValue.empty()) W.Kind = TSearchValue::Text;
    }
  }
  bool Calculated = false;
  for (TField* F : List) Calculated = Calculated || F->FieldKind() == fkCalculated || F->FieldKind() == fkLookup;

  auto Matches = [&](TRecordBuffer Record) {
    // Calculated and lookup values have to be worked out for this record before its fields are
    // compared.
    if (Calculated) GetCalcFields(Record);
    TRecordView View(this, Record);
    if (ByRowId) {
      const char* Stored = RecordHeader(Record)->RowId;
      // The stored row id may fill its array without a closing zero, so the length is bounded by
      // the array size.
      return String(Stored, strnlen(Stored, sizeof RecordHeader(Record)->RowId)) == Wanted[0].TextValue;
    }
    for (std::size_t I = 0; I < List.size(); I++) {
      TField* F = List[I];
      const TSearchValue& W = Wanted[I];
      switch (W.Kind) {
        case TSearchValue::Empty:
          if (!FieldIsEmpty(F)) return false;
          break;
        case TSearchValue::Whole:
          if (F->IsNull() || F->AsInteger() != W.IntValue) return false;
          break;
        case TSearchValue::Real:
          if (F->IsNull() || F->AsFloat() != W.FloatValue) return false;
          break;
        case TSearchValue::Date: {
          if (F->IsNull()) return false;
          double D = F->AsDateTime();
          if (Has(srIgnoreTime)) D = std::trunc(D);
          if (D != W.FloatValue) return false;
          break;
        }
        case TSearchValue::Text: {
          String S = F->AsString();
          if (Has(srIgnoreCase)) S = AnsiUpperCase(S);
          // Longer field text is cut to the length of the wanted text; shorter text stays as it is
          // and fails the comparison.
          if (Has(srPartialMatch) && S.size() > W.TextValue.size()) S.resize(W.TextValue.size());
          if (Has(srWildcards) ? !MatchWildcard(W.TextValue, S) : S != W.TextValue) return false;
          break;
        }
      }
    }
    return true;
  };

  // Brings FCurrent in line with the active record. Pos then starts one step before the first row
  // to test, because the loop moves first: -1 tests row 0 first, VisibleCount tests the last row
  // first, and a search from the current record does not test that record itself.
  UpdateCursorPos();
  Integer Pos = FCurrent;
  bool Forward = true;
  if (Has(srFromBeginning)) {
    Pos = -1;
  } else if (Has(srFromEnd)) {
    // The last row is known only once all rows have been fetched.
    FetchAll();
    Pos = FRecords->VisibleCount();
    Forward = false;
  }
  if (Has(srBackward)) Forward = false;
  if (Has(srForward)) Forward = true;
  for (;;) {
    Pos += Forward ? 1 : -1;
    if (Pos < 0) return nullptr;
    // Past the rows held so far, a forward search fetches further ones as it goes and ends when
    // FetchRecord has no more; a backward search does not fetch.
    if (Pos >= FRecords->VisibleCount() && (!Forward || !FetchRecord())) return nullptr;
    TRecordBuffer Record = FRecords->RecordAt(Pos);
    if (Matches(Record)) return Record;
  }
}

bool TOracleDataSet::SearchRecord(const String& FieldNames, const Variant& Values, Integer Options) {
  TRecordBuffer Found = FindMatchingRecord(FieldNames, Values, Options);
  if (Found == nullptr) return false;
  if ((Options & srNoMove) == 0) {
    // The bookmark consists of the bytes of the RecordId, so the move does not depend on the row's
    // position.
    std::int32_t Id = RecordHeader(Found)->RecordId;
    GotoBookmark(TBookmark(reinterpret_cast<const char*>(&Id), sizeof Id));
  }
  return true;
}

// Maps the platform's options to search flags and starts at the first row wherever the cursor
// stands.
bool TOracleDataSet::Locate(const String& KeyFields, const Variant& KeyValues, TLocateOptions Options) {
  Integer Search = srFromBeginning;
  if (Options.Contains(loCaseInsensitive)) Search |= srIgnoreCase;
  if (Options.Contains(loPartialKey)) Search |= srPartialMatch;
  return SearchRecord(KeyFields, KeyValues, Search);
}

Variant TOracleDataSet::Lookup(const String& KeyFields, const Variant& KeyValues, const String& ResultFields) {
  TRecordBuffer Found = FindMatchingRecord(KeyFields, KeyValues, srFromBeginning | srNoMove);
  if (Found == nullptr) return Null();
  // The match computed calculated fields just for the key fields, so result fields of that kind
  // need their own call before they are read.
  if (IsCalculatedField(ResultFields)) GetCalcFields(Found);
  TRecordView View(this, Found);
  return FieldValues(ResultFields);
}
