// The data dictionary.
#include <algorithm>

#include "platform/SysUtils.h"
#include "report/FR_Class.h"
#include "report/FR_DSet.h"

// Keeps three name and value lists (variables, field aliases, band data source aliases), stores
// and loads them, and turns names used in a report into values. A load runs from LoadFromStream
// through ReadLists, with ReadOldLayout for data without a mark, and ends in MarkHeadings, which
// brings the variables into the form the list methods expect. Headings and variables share one
// ordered list, where a leading blank marks a heading. IsVariable resolves a name and caches the
// field it leads to; GetValue looks in that cache first, so a plain field name must pass through
// IsVariable before GetValue can read it.
TfrDataDictionary::TfrDataDictionary(TfrReport* Report)
    : DisabledDatasets(std::make_unique<TStringList>()), FReport(Report) {}

TfrDataDictionary::~TfrDataDictionary() = default;

TComponent* TfrDataDictionary::Owner() const { return FReport ? FReport->Owner() : nullptr; }

void TfrDataDictionary::Clear() {
  Variables.Clear();
  FieldAliases.Clear();
  BandDataSources.Clear();
  ClearCache();
}

// The entries hold plain data set pointers and were resolved through the lists, so they must go
// when a data set is destroyed or a list changes.
void TfrDataDictionary::ClearCache() { FCache.clear(); }

namespace {
// SaveToStream writes the first mark; the second is only read, and makes ReadLists tidy up empty
// aliases. A stream with neither starts directly with the entry count of the oldest layout.
constexpr Word DictMark = 0xFFFE, OldDictMark = 0xFFFF;

// A null or unset value is written as an empty string, so it comes back from ReadList as an empty
// string and not as null.
void WriteList(TStream* Stream, const TfrVariables& L) {
  frWriteInteger(Stream, L.Count());
  for (Integer I = 0; I < L.Count(); ++I) {
    frWriteString(Stream, L.GetName(I));
    Variant V = L.GetValue(I);
    frWriteString(Stream, VarIsNull(V) || VarIsEmpty(V) ? String() : V.AsString());
  }
}

// A count that the rest of the stream can hold (an entry takes at least MinEntry bytes). One that
// needs more ends the reading at the stream's end, as reading its entries would (a stream cut
// short); one that no report file could hold is damage, and reading stops where it is.
Integer CheckedCount(TStream* Stream, Integer Count, Integer MinEntry) {
  // With 10 bytes left and entries of 6, a count of 1 passes, while 2 needs 12 and moves to the
  // end before throwing. A count of 200000000 needs 1200000000 bytes, above this limit of
  // 1073741824, so it throws without moving, as a negative count does.
  constexpr Int64 MaxDictionaryBytes = Int64(1) << 30;
  const Int64 Left = Stream->Size() - Stream->Position();
  const Int64 Needs = Int64(Count) * MinEntry;
  if (Count >= 0 && Needs <= Left) return Count;
  if (Count >= 0 && Needs <= MaxDictionaryBytes) Stream->SetPosition(Stream->Size());
  throw EReadError("Stream read error");
}

// The entries are gathered first and set in one go, so a read that fails midway leaves L empty
// rather than half filled.
void ReadList(TStream* Stream, TfrVariables& L) {
  L.Clear();
  Integer N = CheckedCount(Stream, frReadInteger(Stream), 6);
  std::vector<std::pair<String, Variant>> Pairs;
  Pairs.reserve(size_t(N));
  for (Integer I = 0; I < N; ++I) {
    String Name = frReadString(Stream);
    Pairs.emplace_back(Name, frReadString(Stream));
  }
  L.SetAll(Pairs);
}

// One length byte and then that many characters, so at most 255; a length of 0 reads nothing more.
String ReadShortString(TStream* Stream) {
  Byte N = frReadByte(Stream);
  String S(N, '\0');
  if (N) Stream->ReadBuffer(S.data(), N);
  return S;
}

// "DataSet.Field" split at the last "." outside double quotes; the field
// without its quotes.
bool SplitField(const String& S, String& DataSet, String& Field) {
  bool Quoted = false;
  // Going from the right finds the last dot first, and each quote passed flips Quoted.
  // Orders."Unit.Price" splits into Orders and Unit.Price, because the dot inside the quotes is
  // skipped. Without a usable dot both results stay untouched.
  for (size_t I = S.size(); I-- > 0;) {
    if (S[I] == '"') Quoted = !Quoted;
    else if (S[I] == '.' && !Quoted) {
      DataSet = S.substr(0, I);
      Field = S.substr(I + 1);
      if (Field.size() >= 2 && Field.front() == '"' && Field.back() == '"') Field = Field.substr(1, Field.size() - 2);
      return true;
    }
  }
  return false;
}

// The names of the special values, by number (1 stands for the field text).
const char* const SpecialValueNames[] = {"PAGE#", "", "DATE", "TIME", "LINE#", "LINETHROUGH#", "COLUMN#",
                                         "CURRENT#", "TOTALPAGES"};
}  // namespace

// ReadLists reads the lists back by position alone, so this order is part of the format.
void TfrDataDictionary::SaveToStream(TStream* Stream) {
  frWriteWord(Stream, DictMark);
  WriteList(Stream, Variables);
  WriteList(Stream, FieldAliases);
  WriteList(Stream, BandDataSources);
}

// The entries carry the values and the memo after them carries the order and the headings. In this
// layout the blank marks a variable, so values are filed under a blank plus the name to match the
// memo lines: " Total" finds its value, while the heading "Sales" gets an empty string.
// MarkHeadings turns the marking round afterwards.
void TfrDataDictionary::ReadOldLayout(TStream* Stream) {
  TfrVariables Temp;
  std::vector<std::pair<String, Variant>> Named;
  // The smallest entry is a type byte, a four-byte number and three empty short strings of one
  // byte each: 1 + 4 + 3 = 8.
  Integer N = CheckedCount(Stream, frReadInteger(Stream), 8);
  for (Integer I = 0; I < N; ++I) {
    Byte Typ = frReadByte(Stream);
    Integer Number = frReadInteger(Stream);
    String DataSet = ReadShortString(Stream);
    String Field = ReadShortString(Stream);
    String Name = ReadShortString(Stream);
    String Value;
    // For type 2, number 4 gives LINE#, number 1 gives the field text and a number outside 0 to 8
    // gives an empty string. Type 1 builds a field reference such as Orders."Price". Other types
    // leave the value empty.
    if (Typ == 2) Value = Number == 1 ? Field : (Number >= 0 && Number < 9 ? SpecialValueNames[Number] : "");
    else if (Typ == 1) Value = DataSet + ".\"" + Field + "\"";
    Named.emplace_back(" " + Name, Value);
  }
  Temp.SetAll(Named);
  TStringList Lines;
  frReadMemoByVersion(Stream, &Lines);
  Variables.Clear();
  std::vector<std::pair<String, Variant>> Pairs;
  for (Integer I = 0; I < Lines.Count(); ++I) {
    const String& L = Lines.Strings(I);
    if (!L.empty() && L[0] == ' ') Pairs.emplace_back(L, Temp.GetVariable(L));
    else Pairs.emplace_back(L, String());
  }
  Variables.SetAll(Pairs);
}

void TfrDataDictionary::LoadFromStream(TStream* Stream) {
  Clear();
  // Also when a later list fails (a stream cut short), the variables read stay as a whole read
  // leaves them.
  try {
    ReadLists(Stream);
  } catch (...) {
    MarkHeadings();
    throw;
  }
  MarkHeadings();
}

void TfrDataDictionary::ReadLists(TStream* Stream) {
  Word Mark = frReadWord(Stream);
  if (Mark == DictMark || Mark == OldDictMark) {
    ReadList(Stream, Variables);
    ReadList(Stream, FieldAliases);
    ReadList(Stream, BandDataSources);
    if (Mark == OldDictMark) {
      // Empty aliases of that layout stood for "no alias".
      for (Integer I = FieldAliases.Count() - 1; I >= 0; --I) {
        if (!FieldAliases.GetValue(I).AsString().empty()) continue;
        TDataSet* DS = nullptr;
        String F;
        // Only an empty alias whose name leads to no field is dropped. One that does lead to a
        // field stays, and GetFieldList then hides that field.
        if (!frGetDataSetAndField(Owner(), FieldAliases.GetName(I), DS, F)) FieldAliases.Delete(I);
      }
      // Runs from the end, like the loop above, so that a Delete does not shift entries still to
      // be visited.
      for (Integer I = BandDataSources.Count() - 1; I >= 0; --I)
        if (BandDataSources.GetValue(I).AsString().empty()) BandDataSources.Delete(I);
    }
  } else {
    // The word just read was the first half of the old layout's four-byte entry count, so step
    // back to read it whole.
    Stream->Seek(-2, soCurrent);
    ReadOldLayout(Stream);
  }
}

// The first entry is taken to be a heading and decides for the whole list. Without a blank there,
// "Sales", " Total" becomes " Sales", "Total". The result starts with a blank, so a second run
// changes nothing.
void TfrDataDictionary::MarkHeadings() {
  // Older files marked the variables with the blank; headings carry it now.
  // Two names may become one: the list is set again as a load would set it.
  if (Variables.Count() > 0 && (Variables.GetName(0).empty() || Variables.GetName(0)[0] != ' ')) {
    std::vector<std::pair<String, Variant>> Pairs;
    for (Integer I = 0; I < Variables.Count(); ++I) {
      String N = Variables.GetName(I);
      Pairs.emplace_back(!N.empty() && N[0] == ' ' ? N.substr(1) : " " + N, Variables.GetValue(I));
    }
    Variables.Clear();
    Variables.SetAll(Pairs);
  }
}

void TfrDataDictionary::SaveToFile(const String& FileName) {
  SaveFileSafely(FileName, [this](TStream* F) {
    frWriteByte(F, Byte(frCurrentVersion));
    SaveToStream(F);
  });
}

void TfrDataDictionary::LoadFromFile(const String& FileName) {
  TFileStream F(FileName, fmOpenRead);
  // The version byte from SaveToFile is skipped; the mark inside the stream tells the layout.
  frReadByte(&F);
  LoadFromStream(&F);
}

// An entry ending in "*" disables by prefix: "tmp*" covers tmpOrders, and "*" alone covers every
// name. Other entries must match the whole name, ignoring case.
bool TfrDataDictionary::IsDataSetEnabled(const String& Name) const {
  for (Integer I = 0; I < DisabledDatasets->Count(); ++I) {
    const String& E = DisabledDatasets->Strings(I);
    if (!E.empty() && E.back() == '*') {
      if (Name.compare(0, E.size() - 1, E, 0, E.size() - 1) == 0 && Name.size() >= E.size() - 1) return false;
    } else if (SameText(E, Name)) {
      return false;
    }
  }
  return true;
}

// Searches the values and returns the name, the reverse of GetAliasName. The first match wins, and
// an unknown alias comes back unchanged, which IsVariable uses to see that no alias applied.
String TfrDataDictionary::GetRealFieldName(const String& Alias) const {
  for (Integer I = 0; I < FieldAliases.Count(); ++I)
    if (SameText(FieldAliases.GetValue(I).AsString(), Alias)) return FieldAliases.GetName(I);
  return Alias;
}

String TfrDataDictionary::GetRealDataSourceName(const String& Alias) const {
  for (Integer I = 0; I < BandDataSources.Count(); ++I)
    if (SameText(BandDataSources.GetValue(I).AsString(), Alias)) return BandDataSources.GetName(I);
  return Alias;
}

// Cuts after the last dot without touching quotes, so a real name Orders."Price" gives "Price"
// with its quotes.
String TfrDataDictionary::GetRealFieldNameNoDataSet(const String& Alias) const {
  String S = GetRealFieldName(Alias);
  auto Dot = S.rfind('.');
  return Dot == String::npos ? S : S.substr(Dot + 1);
}

String TfrDataDictionary::GetAliasName(const String& Name) const {
  Integer I = FieldAliases.IndexOf(Name);
  if (I >= 0) return FieldAliases.GetValue(I).AsString();
  I = BandDataSources.IndexOf(Name);
  if (I >= 0) return BandDataSources.GetValue(I).AsString();
  return Name;
}

bool TfrDataDictionary::IsVariable(const String& Name) {
  if (FCache.count(Name)) return true;
  TDataSet* DS = nullptr;
  String Field;
  Integer I = Variables.IndexOf(Name);
  if (I >= 0) {
    Variant V = Variables.GetValue(I);
    if (!VarIsNull(V) && !VarIsEmpty(V)) {
      String S = V.AsString();
      // Only a value with a dot is tried as a field. Once cached, GetValue reads the field
      // directly instead of running the parser; otherwise the name still counts as a variable.
      if (S.find('.') != String::npos && frGetDataSetAndField(Owner(), S, DS, Field)) FCache[Name] = {DS, Field};
    }
    return true;
  }
  String Real = Name;
  String DSPart, FieldPart;
  if (Name.find('.') != String::npos) {
    Real = GetRealFieldName(Name);
    // No alias fits the full name, so the data set part is tried alone: if Customers is the alias
    // of Query1, Customers.Name becomes Query1."Name".
    if (Real == Name && SplitField(Name, DSPart, FieldPart))
      Real = GetRealDataSourceName(DSPart) + ".\"" + FieldPart + "\"";
  }
  if (frGetDataSetAndField(Owner(), Real, DS, Field)) {
    FCache[Name] = {DS, Field};
    return true;
  }
  return false;
}

// A cached field is read from its data set's current record, and a closed data set is opened
// first. A variable's value is calculated as an expression on each call. A name that is neither
// gives null.
Variant TfrDataDictionary::GetValue(const String& Name) {
  auto It = FCache.find(Name);
  if (It != FCache.end()) {
    TDataSet* DS = It->second.DataSet;
    if (!DS->Active()) DS->Open();
    return frGetFieldValue(DS->FieldByName(It->second.FieldName));
  }
  Integer I = Variables.IndexOf(Name);
  if (I >= 0) return frParser.Calc(Variables.GetValue(I));
  return Null();
}

namespace {
// The enabled components of the report's owner that Take accepts, by alias.
template <class F>
void OwnerList(const TfrDataDictionary& D, TComponent* O, TStrings* List, F Take) {
  List->Clear();
  TStringList L;
  L.SetSorted(true);
  if (O)
    for (Integer I = 0; I < O->ComponentCount(); ++I) {
      TComponent* C = O->Components(I);
      // The disabled list is checked against the component's own name, while the list shows its
      // alias.
      if (Take(C) && D.IsDataSetEnabled(C->Name())) L.Add(D.GetAliasName(C->Name()));
    }
  List->Assign(&L);
}
}  // namespace

void TfrDataDictionary::GetDataSetList(TStrings* List) const {
  OwnerList(*this, Owner(), List,
            [](TComponent* C) { return dynamic_cast<TDataSet*>(C) || dynamic_cast<TfrDataset*>(C); });
}

void TfrDataDictionary::GetFieldList(const String& DataSetName, TStrings* List) const {
  List->Clear();
  TDataSet* DS = frFindDataSet(Owner(), GetRealDataSourceName(DataSetName));
  if (!DS) return;
  TStringList Names, L;
  L.SetSorted(true);
  DS->GetFieldNames(&Names);
  for (Integer I = 0; I < Names.Count(); ++I) {
    // Aliases are stored under the real data set name, so the key is built from DS even when the
    // caller passed an alias.
    String Full = DS->Name() + "." + Names.Strings(I);
    Integer A = FieldAliases.IndexOf(Full);
    if (A >= 0 && FieldAliases.GetValue(A).AsString().empty()) continue;  // hidden
    L.Add(A >= 0 ? FieldAliases.GetValue(A).AsString() : Names.Strings(I));
  }
  List->Assign(&L);
}

void TfrDataDictionary::GetBandDataSourceList(TStrings* List) const {
  OwnerList(*this, Owner(), List, [](TComponent* C) { return dynamic_cast<TfrDataset*>(C) != nullptr; });
}

void TfrDataDictionary::GetCategoryList(TStrings* List) const {
  List->Clear();
  TStringList L;
  L.SetSorted(true);
  for (Integer I = 0; I < Variables.Count(); ++I) {
    String N = Variables.GetName(I);
    if (!N.empty() && N[0] == ' ') L.Add(N.substr(1));
  }
  List->Assign(&L);
}

void TfrDataDictionary::GetVariablesList(const String& Category, TStrings* List) const {
  List->Clear();
  TStringList L;
  L.SetSorted(true);
  bool In = false;
  for (Integer I = 0; I < Variables.Count(); ++I) {
    String N = Variables.GetName(I);
    // Each heading switches collecting on or off, so a variable belongs to the nearest heading
    // above it, and variables before the first heading are never listed.
    if (!N.empty() && N[0] == ' ') In = SameText(N.substr(1), Category);
    else if (In) L.Add(N);
  }
  List->Assign(&L);
}
