/*
 * Implements a dataset layer: typed fields convert between native record values, text and
 * variants, a dataset keeps a ring of record buffers around its cursor, and data sources carry its
 * events to links. A read goes from a field into the record slot when that can be seen in place,
 * otherwise through the dataset's GetFieldData; a write goes through SetData, which demands a
 * write state. Navigation, editing and searching share the ring's counters, the state and the
 * disable count, and links read those counters directly to place their windows. The cursor may
 * stand elsewhere than on the active record, so UpdateCursorPos comes before an operation on that
 * record and Resync rebuilds the ring after it.
 */
#include "platform/DB.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/DBConsts.h"
#include "platform/ShortStr.h"

using namespace DBConsts;

// Indexed by a field type's numeric value when BindFields words a type mismatch, so the entries
// must stay in the order of the enumeration.
const char* const FieldTypeNames[FieldTypeCount] = {
    "Unknown",  "String",    "SmallInt",   "Integer",   "Word",    "Boolean",  "Float",   "Currency",
    "BCD",      "Date",      "Time",       "DateTime",  "Bytes",   "VarBytes", "AutoInc", "Blob",
    "Memo",     "Graphic",   "FmtMemo",    "ParadoxOle", "dBaseOle", "TypedBinary", "Cursor", "FixedChar",
    "WideString", "Largeint", "ADT",       "Array",     "Reference", "DataSet", "OraBlob", "OraClob",
    "Variant",  "Interface", "IDispatch",  "Guid"};

// Called by TFieldDataLink::FocusControl with the link's control. A true result means the control
// took the focus, and the link then stops the search. It is tested before the call, so it may stay
// unset.
TFocusControlProc FocusDataControl;

// Both paths throw, so functions with a result can end in a call to this without a return. A
// component named Orders and the message "Closed" give "Orders: Closed"; without a component or a
// name the message goes out bare.
void DatabaseError(const String& Message, TComponent* Component) {
  if (Component != nullptr && !Component->Name().empty()) throw EDatabaseError(Component->Name() + ": " + Message);
  throw EDatabaseError(Message);
}

namespace {

// A copy of a list of listeners, for handlers that change the list: every
// scroll sends events, so the usual few are copied without an allocation.
template <class T> class TSnapshot {
public:
  explicit TSnapshot(const std::vector<T*>& List) : FCount(List.size()) {
    // Four pointers fit in FFew, where FItems already points by its initialiser. A fifth sends the
    // whole list to FMany, and FItems has to be redirected there.
    if (FCount > std::size(FFew)) {
      FMany = List;
      FItems = FMany.data();
    } else {
      std::copy(List.begin(), List.end(), FFew);
    }
  }
  // FItems can point into the object itself, so a memberwise copy would go on reading the array of
  // its source.
  TSnapshot(const TSnapshot&) = delete;
  TSnapshot& operator=(const TSnapshot&) = delete;
  T* const* begin() const { return FItems; }
  T* const* end() const { return FItems + FCount; }

private:
  T* FFew[4];
  std::vector<T*> FMany;
  T** FItems = FFew;
  std::size_t FCount;
};

}  // namespace

// ---------------------------------------------------------------------------
// Native date and time values

double DateTimeToNativeMSecs(TDateTime Value) { return TimeStampToMSecs(DateTimeToTimeStamp(Value)); }

TDateTime NativeMSecsToDateTime(double MSecs) { return TimeStampToDateTime(MSecsToTimeStamp(MSecs)); }

Integer DateTimeToNativeDate(TDateTime Value) { return DateTimeToTimeStamp(Value).Date; }

// Time is set to zero, so the result is midnight at the start of that day.
TDateTime NativeDateToDateTime(Integer Days) {
  TTimeStamp TS;
  TS.Date = Days;
  TS.Time = 0;
  return TimeStampToDateTime(TS);
}

Integer DateTimeToNativeTime(TDateTime Value) { return DateTimeToTimeStamp(Value).Time; }

// The cast comes first to keep the fraction: 21600000 milliseconds of a day's 86400000 give 0.25,
// six in the morning. Integer division would give 0.
TDateTime NativeTimeToDateTime(Integer MSecs) { return double(MSecs) / MSecsPerDay; }

namespace {

// Null and unassigned variants count alike here: SetAsVariant clears the field for both, and
// ValueMatches looks for a null field for both.
bool VarIsNullish(const Variant& V) { return VarIsNull(V) || VarIsEmpty(V); }

// The next ";"-separated name of a field list, trimmed; Pos is 0-based.
String ExtractFieldName(const String& Fields, std::size_t& Pos) {
  // From "City; Name" the first call returns "City" and moves Pos to 5, past the separator; the
  // second returns "Name" and leaves Pos at 10, the length, which ends the loop in GetFieldList.
  // Two separators in a row give an empty name, which that loop skips.
  std::size_t I = Pos;
  while (I < Fields.size() && Fields[I] != ';') I++;
  String Result = Trim(Fields.substr(Pos, I - Pos));
  if (I < Fields.size()) I++;
  Pos = I;
  return Result;
}

// The value of a key for the I-th of Count fields: Variant arrays hold one
// value per field.
Variant KeyValueAt(const Variant& KeyValues, Integer I, Integer Count) {
  // A single field takes a plain value or the first element of an array. Several fields need an
  // array, read from its own low bound: in an array starting at 1, field 0 takes element 1.
  if (Count == 1 && !VarIsArray(KeyValues)) return KeyValues;
  return KeyValues[VarArrayLowBound(KeyValues, 1) + I];
}

// Field and definition names are compared regardless of case, as AnsiSameText does; a list of
// fewer names than this is passed name by name, sooner than kept indexed.
constexpr std::size_t NameIndexFrom = 32;

// Keys are upper-cased names, so a hash lookup ignores case. A multimap is needed because two
// items of one list can carry the same name.
template <class T>
using TNameIndex = std::unordered_multimap<String, T*>;

// An entry is matched by its name and its pointer together, so removing one item leaves a namesake
// in place. Adding an entry twice or removing an absent one does nothing, and a null index, for a
// list still too short to have one, is accepted. Name must be the one the item was indexed under.
template <class T>
void IndexByName(TNameIndex<T>* Names, const String& Name, T* Item, bool Add) {
  if (Names == nullptr) return;
  auto [First, Last] = Names->equal_range(AnsiUpperCase(Name));
  for (auto It = First; It != Last; ++It)
    if (It->second == Item) {
      if (!Add) Names->erase(It);
      return;
    }
  if (Add) Names->emplace(AnsiUpperCase(Name), Item);
}

// The first item of List named Name. Names are unique in a list but for what a caller put there
// unchecked: when the index holds more than one, the list decides which comes first.
template <class T, class ItemAt, class NameOf>
T* FindByName(const TNameIndex<T>* Names, const String& Name, Integer Count, ItemAt Item, NameOf ItemName) {
  // A miss in the index is taken as final, without a look at the list. The owners must therefore
  // bring the index up to date before calling, as FindDef does with its waiting items.
  if (Names != nullptr) {
    auto [First, Last] = Names->equal_range(AnsiUpperCase(Name));
    if (First == Last) return nullptr;
    if (std::next(First) == Last) return First->second;
  }
  for (Integer I = 0; I < Count; I++)
    if (T* Found = Item(I); AnsiSameText(ItemName(Found), Name)) return Found;
  return nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// TFieldDef / TFieldDefs

TFieldDef::TFieldDef(TCollection* Collection) : TCollectionItem(Collection) {}

// Out of the definitions while its name is still whole, for their index to let go of it.
TFieldDef::~TFieldDef() { SetCollection(nullptr); }

// The lookup ignores case and may find this very definition, which is allowed so that a rename can
// change the case alone. The duplicate check comes before the change, so a refused name leaves the
// old one in place.
void TFieldDef::SetName(const String& Value) {
  auto* Defs = static_cast<TFieldDefs*>(Collection());
  if (Defs != nullptr) {
    TFieldDef* Other = Defs->FindDef(Value);
    if (Other != nullptr && Other != this) DatabaseErrorFmt(SDuplicateFieldDef, Defs->DataSet(), Value);
  }
  // The old name is kept because Renamed needs it to find the entry to take out of the index.
  String Old = std::exchange(FName, Value);
  if (Defs != nullptr) Defs->Renamed(this, Old);
}

void TFieldDef::SetRequired(bool Value) {
  if (Value)
    FAttributes.Include(faRequired);
  else
    FAttributes.Exclude(faRequired);
}

// A positive number set explicitly wins; otherwise the position counts from one, so the definition
// at index 2 answers 3.
Integer TFieldDef::FieldNo() const { return FFieldNo > 0 ? FFieldNo : Index() + 1; }

// The name is taken over without the duplicate check of SetName, so names in a list can repeat;
// FindByName then lets the list order decide. FFieldNo is not copied: the target keeps its own
// number or goes on counting by position.
void TFieldDef::Assign(TPersistent* Source) {
  if (auto* S = dynamic_cast<TFieldDef*>(Source)) {
    String Old = std::exchange(FName, S->FName);
    if (auto* Defs = static_cast<TFieldDefs*>(Collection())) Defs->Renamed(this, Old);
    FDataType = S->FDataType;
    FSize = S->FSize;
    FPrecision = S->FPrecision;
    FAttributes = S->FAttributes;
    FInternalCalcField = S->FInternalCalcField;
    return;
  }
  TCollectionItem::Assign(Source);
}

namespace {

// Answers null for a type that has no field class here, which CreateField turns into an error. The
// binary types at the end share one class, so the exact type is written into the new field
// afterwards.
TField* NewFieldOfType(TFieldType DataType, TComponent* Owner) {
  switch (DataType) {
    case ftString:
    case ftFixedChar:
    case ftWideString:
    case ftGuid:
      return new TStringField(Owner);
    case ftSmallint:
      return new TSmallintField(Owner);
    case ftInteger:
      return new TIntegerField(Owner);
    case ftWord:
      return new TWordField(Owner);
    case ftAutoInc:
      return new TAutoIncField(Owner);
    case ftLargeint:
      return new TLargeintField(Owner);
    case ftBoolean:
      return new TBooleanField(Owner);
    case ftFloat:
      return new TFloatField(Owner);
    case ftCurrency:
      return new TCurrencyField(Owner);
    case ftBCD:
      return new TBCDField(Owner);
    case ftDate:
      return new TDateField(Owner);
    case ftTime:
      return new TTimeField(Owner);
    case ftDateTime:
      return new TDateTimeField(Owner);
    case ftBytes:
      return new TBytesField(Owner);
    case ftVarBytes:
      return new TVarBytesField(Owner);
    case ftMemo:
    case ftFmtMemo:
    case ftOraClob:
      return new TMemoField(Owner);
    case ftGraphic:
      return new TGraphicField(Owner);
    case ftBlob:
    case ftTypedBinary:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftOraBlob: {
      auto* F = new TBlobField(Owner);
      F->SetBlobType(DataType);
      return F;
    }
    default:
      return nullptr;
  }
}

}  // namespace

TField* TFieldDef::CreateField(TComponent* Owner) {
  auto* Defs = static_cast<TFieldDefs*>(Collection());
  TField* Result = NewFieldOfType(FDataType, Owner);
  if (Result == nullptr) DatabaseErrorFmt(SUnknownFieldType, Defs ? Defs->DataSet() : nullptr, FName);
  try {
    // A blob whose definition gives no size keeps the size it was built with. The other types take
    // the definition's size even when it is 0.
    if (FSize != 0 || !Result->IsBlob()) Result->SetSize(FSize);
    Result->SetFieldName(FName);
    Result->SetRequired(FAttributes.Contains(faRequired));
    Result->SetReadOnly(FAttributes.Contains(faReadonly));
    if (FAttributes.Contains(faHiddenCol)) Result->SetVisible(false);
    if (auto* B = dynamic_cast<TBCDField*>(Result)) B->SetPrecision(FPrecision);
    if (auto* F = dynamic_cast<TFloatField*>(Result); F && FPrecision > 0) F->SetPrecision(FPrecision);
    if (FInternalCalcField) Result->SetFieldKind(fkInternalCalc);
    // Joining the dataset comes last: SetDataSet checks the name for duplicates and the list
    // indexes it, so the name must be set by then. Until this point the setters above find no
    // dataset and skip their checks and events.
    if (Defs != nullptr) Result->SetDataSet(Defs->DataSet());
  } catch (...) {
    // A failure on the way, such as a name the dataset already has, must not leave a half-set
    // field behind with its owner.
    delete Result;
    throw;
  }
  return Result;
}

TFieldDefs::TFieldDefs(TDataSet* DataSet)
    : TOwnedCollection(DataSet, TFieldDef::StaticClass()), FDataSet(DataSet) {}

TFieldDef* TFieldDefs::Items(Integer Index) const { return static_cast<TFieldDef*>(TCollection::Items(Index)); }

TFieldDef* TFieldDefs::AddFieldDef() { return static_cast<TFieldDef*>(TCollection::Add()); }

void TFieldDefs::Add(const String& Name, TFieldType DataType, Integer Size, bool Required) {
  // Both checks run before AddFieldDef, so a refused name leaves no nameless definition in the
  // collection.
  if (Name.empty()) DatabaseError("Field name missing", FDataSet);
  if (FindDef(Name) != nullptr) DatabaseErrorFmt(SDuplicateFieldDef, FDataSet, Name);
  TFieldDef* Def = AddFieldDef();
  Def->SetName(Name);
  Def->SetDataType(DataType);
  Def->SetSize(Size);
  Def->SetRequired(Required);
}

Integer TFieldDefs::IndexOf(const String& Name) const {
  TFieldDef* Def = FindDef(Name);
  return Def != nullptr ? Def->Index() : -1;
}

TFieldDef* TFieldDefs::FindDef(const String& Name) const {
  // The index is built at the first search once the list holds 32 definitions, and kept from then
  // on. Building only queues the items; the loop below, which also serves later additions, reads
  // their names.
  if (!FNames && std::size_t(Count()) >= NameIndexFrom) {
    FNames = std::make_unique<TNameIndex<TFieldDef>>();
    FUnindexed.clear();
    for (Integer I = 0; I < Count(); I++) FUnindexed.push_back(TCollection::Items(I));
  }
  for (TCollectionItem* Item : FUnindexed) {
    auto* Def = static_cast<TFieldDef*>(Item);
    IndexByName(FNames.get(), Def->Name(), Def, true);
  }
  FUnindexed.clear();
  return FindByName(
      FNames.get(), Name, Count(), [this](Integer I) { return Items(I); },
      [](TFieldDef* Def) -> const String& { return Def->Name(); });
}

// A definition hands its collection to the base constructor, so the notice of its arrival can come
// before it has a name, or is a complete TFieldDef at all. It is therefore queued as a plain
// collection item, and its name is read at the next search. One that leaves is taken from the
// queue if it still waits there, otherwise from the index.
void TFieldDefs::Notify(TCollectionItem* Item, TCollectionNotification Action) {
  TOwnedCollection::Notify(Item, Action);
  if (!FNames) return;
  if (Action == cnAdded) {
    FUnindexed.push_back(Item);
  } else if (Action == cnExtracting) {
    auto Waiting = std::find(FUnindexed.rbegin(), FUnindexed.rend(), Item);
    // A reverse iterator's base points one element further on, so the iterator is advanced once
    // before base gives the waiting element itself.
    if (Waiting != FUnindexed.rend()) FUnindexed.erase(std::next(Waiting).base());
    else IndexByName(FNames.get(), static_cast<TFieldDef*>(Item)->Name(), static_cast<TFieldDef*>(Item), false);
  }
}

// A definition still in the queue needs nothing, because its name will be read later. After
// SetName that is not the case: its own duplicate search has just emptied the queue and indexed
// the definition under the old name, which is moved here to the new one.
void TFieldDefs::Renamed(TFieldDef* Def, const String& OldName) {
  if (!FNames || std::find(FUnindexed.rbegin(), FUnindexed.rend(), Def) != FUnindexed.rend()) return;
  IndexByName(FNames.get(), OldName, Def, false);
  IndexByName(FNames.get(), Def->Name(), Def, true);
}

TFieldDef* TFieldDefs::Find(const String& Name) const {
  TFieldDef* Def = FindDef(Name);
  if (Def == nullptr) DatabaseErrorFmt(SFieldNotFound, FDataSet, Name);
  return Def;
}

// The descendant is asked for definitions once, until SetUpdated(false), which a dePropertyChange
// event causes. The flag is set after the call, so a failed attempt is repeated next time.
void TFieldDefs::Update() {
  if (!FUpdated && FDataSet != nullptr) {
    FDataSet->InternalInitFieldDefs();
    FUpdated = true;
  }
}

// ---------------------------------------------------------------------------
// TField

TField::TField(TComponent* AOwner) : TComponent(AOwner) {}

TField::~TField() {
  if (FDataSet != nullptr) {
    if (FDataSet->Active()) FDataSet->Close();
    FDataSet->Fields()->Remove(this);
  }
}

void TField::CheckInactive() const {
  if (FDataSet != nullptr) FDataSet->CheckInactive();
}

// Everything that can refuse the move, an open dataset on either side or a missing or duplicate
// name, is checked before the field leaves its old list. TFields::Remove and Add are what change
// FDataSet.
void TField::SetDataSet(TDataSet* Value) {
  if (Value == FDataSet) return;
  if (FDataSet != nullptr) FDataSet->CheckInactive();
  if (Value != nullptr) {
    Value->CheckInactive();
    Value->Fields()->CheckFieldName(FFieldName);
  }
  if (FDataSet != nullptr) FDataSet->Fields()->Remove(this);
  if (Value != nullptr) Value->Fields()->Add(this);
}

void TField::SetFieldName(const String& Value) {
  // Changing the case alone, as from "city" to "City", passes without checks even on an open
  // dataset, because names are compared regardless of case.
  if (FDataSet != nullptr && !AnsiSameText(Value, FFieldName)) {
    FDataSet->CheckInactive();
    FDataSet->Fields()->CheckFieldName(Value);
  }
  String Old = std::exchange(FFieldName, Value);
  if (FDataSet != nullptr) {
    // The index entry is moved directly, under the old key and then the new one; the field keeps
    // its place in the list. A null index, while the list is short, is fine for both calls.
    TNameIndex<TField>* Names = FDataSet->Fields()->FNames.get();
    IndexByName(Names, Old, this, false);
    IndexByName(Names, FFieldName, this, true);
    FDataSet->DataEvent(deFieldListChange, 0);
  }
}

void TField::SetFieldKind(TFieldKind Value) {
  if (FFieldKind != Value) {
    CheckInactive();
    FFieldKind = Value;
  }
}

void TField::SetSize(Integer Value) {
  CheckInactive();
  FSize = Value;
}

Integer TField::Index() const { return FDataSet != nullptr ? FDataSet->Fields()->IndexOf(this) : -1; }

void TField::SetIndex(Integer Value) {
  if (FDataSet != nullptr) FDataSet->Fields()->SetFieldIndex(this, Value);
}

// A true argument makes links run LayoutChanged, a false one DataSetChanged, which is enough when
// only the look of values differs. A closed dataset sends nothing.
void TField::PropertyChanged(bool LayoutAffected) {
  if (FDataSet != nullptr && FDataSet->Active())
    FDataSet->DataEvent(LayoutAffected ? deLayoutChange : deDataSetChange, 0);
}

void TField::SetVisible(bool Value) {
  if (FVisible != Value) {
    FVisible = Value;
    PropertyChanged(true);
  }
}

void TField::SetReadOnly(bool Value) {
  if (FReadOnly != Value) {
    FReadOnly = Value;
    PropertyChanged(true);
  }
}

void TField::SetDisplayLabel(const String& Value) {
  // A label equal to the field name is kept as an empty string, and the Stored test in the class
  // description then leaves the property out of a saved form.
  String V = Value == FFieldName ? String() : Value;
  if (FDisplayLabel != V) {
    FDisplayLabel = V;
    PropertyChanged(true);
  }
}

void TField::SetDisplayWidth(Integer Value) {
  if (FDisplayWidth != Value) {
    FDisplayWidth = Value;
    PropertyChanged(true);
  }
}

void TField::SetAlignment(TAlignment Value) {
  if (FAlignment != Value) {
    FAlignment = Value;
    PropertyChanged(false);
  }
}

// The free notification is what lets Notification clear the pointer when the lookup dataset is
// destroyed, so the old request is withdrawn and a new one made together with the change.
void TField::SetLookupDataSet(TDataSet* Value) {
  CheckInactive();
  if (FLookupDataSet != nullptr) FLookupDataSet->RemoveFreeNotification(this);
  FLookupDataSet = Value;
  if (Value != nullptr) Value->FreeNotification(this);
}

// False means the value is null, in which case Buffer is not filled here; a null Buffer asks just
// for that answer. While OnValidate runs, the value comes from the buffer being stored instead of
// the record, and no buffer there means the field is being cleared.
bool TField::GetDataFromDataSet(void* Buffer) const {
  if (FDataSet == nullptr) DatabaseErrorFmt(SDataSetMissing, nullptr, DisplayName());
  if (FValidating) {
    // OnValidate reads the value being stored.
    if (FValueBuffer == nullptr) return false;
    if (Buffer != nullptr) std::memcpy(Buffer, FValueBuffer, DataSize());
    return true;
  }
  return FDataSet->GetFieldData(const_cast<TField*>(this), Buffer);
}

void TField::SetData(const void* Buffer) {
  if (FDataSet == nullptr) DatabaseErrorFmt(SDataSetMissing, nullptr, DisplayName());
  TDataSetState S = FDataSet->State();
  // A value written outside the write states would go into a browse buffer
  // and be lost on the next scroll.
  if (S != dsEdit && S != dsInsert && S != dsSetKey && S != dsCalcFields && S != dsFilter && S != dsNewValue &&
      S != dsInternalCalc)
    DatabaseError(SNotEditing, FDataSet);
  FDataSet->SetFieldData(this, Buffer);
}

// The former buffer and flag are put back on both ways out, so a validation started inside a
// handler returns the outer one to its own value. An exception from the handler goes on to the
// caller, which is how a value is refused.
void TField::Validate(const void* Buffer) {
  if (!OnValidate) return;
  const void* SaveBuffer = FValueBuffer;
  bool SaveValidating = FValidating;
  FValueBuffer = Buffer;
  FValidating = true;
  try {
    OnValidate(this);
  } catch (...) {
    FValidating = SaveValidating;
    FValueBuffer = SaveBuffer;
    throw;
  }
  FValidating = SaveValidating;
  FValueBuffer = SaveBuffer;
}

void TField::Change() {
  if (OnChange) OnChange(this);
}

void TField::FocusControl() {
  if (FDataSet != nullptr && FDataSet->Active()) {
    // Links receive the address of this local pointer, not the field itself. The link that takes
    // the focus sets it to null, and the links told after it then find nothing to do.
    TField* Field = this;
    FDataSet->DataEvent(deFocusControl, reinterpret_cast<NativeInt>(&Field));
  }
}

// Calculated and lookup fields refuse changes from outside whatever the dataset says, since their
// values are computed anew for a record.
bool TField::CanModify() const {
  if (FReadOnly || FDataSet == nullptr) return false;
  if (FFieldKind != fkData && FFieldKind != fkInternalCalc) return false;
  return FDataSet->CanModify();
}

bool TField::IsValidChar(Char) const { return true; }

void TField::AccessError(const char* TypeName) const {
  DatabaseErrorFmt(SFieldAccessError, nullptr, DisplayName(), String(TypeName));
}

void TField::RangeError(const String& Value, const String& Min, const String& Max) const {
  DatabaseErrorFmt(SFieldRangeError, nullptr, Value, DisplayName(), Min, Max);
}

String TField::GetAsString() const {
  String Text;
  GetText(Text, false);
  return Text;
}

// The returned view looks into Space, so it lasts as long as Space does and is not used for
// another value.
std::string_view TField::GetAsText(TTextSpace& Space) const {
  Space.Text = GetAsString();
  return Space.Text;
}
// This and the base conversions below refuse; descendants override the ones that make sense for
// their type. They need no return statement because AccessError does not come back.
Integer TField::GetAsInteger() const { AccessError("Integer"); }
double TField::GetAsFloat() const { AccessError("Float"); }
TDateTime TField::GetAsDateTime() const { AccessError("DateTime"); }
bool TField::GetAsBoolean() const { AccessError("Boolean"); }
Variant TField::GetAsVariantValue() const { AccessError("Variant"); }
void TField::SetAsStringValue(const String&) { AccessError("String"); }
void TField::SetAsIntegerValue(Integer) { AccessError("Integer"); }
void TField::SetAsFloatValue(double) { AccessError("Float"); }
void TField::SetAsDateTimeValue(TDateTime) { AccessError("DateTime"); }
void TField::SetAsBooleanValue(bool) { AccessError("Boolean"); }
void TField::SetVarValue(const Variant&) { AccessError("Variant"); }

void TField::GetText(String& Text, bool) const { Text = ClassName(); }

Variant TField::AsVariant() const {
  if (GetIsNull()) return Null();
  return GetAsVariantValue();
}

void TField::SetAsVariant(const Variant& V) {
  if (VarIsNullish(V))
    Clear();
  else
    SetVarValue(V);
}

// A handler replaces the standard text entirely: it starts from an empty string, and GetText is
// not consulted. The flag passed on tells display text, as here, from the text to edit that Text
// asks for.
String TField::DisplayText() const {
  String Text;
  if (OnGetText)
    OnGetText(const_cast<TField*>(this), Text, true);
  else
    GetText(Text, true);
  return Text;
}

String TField::Text() const {
  String Text;
  if (OnGetText)
    OnGetText(const_cast<TField*>(this), Text, false);
  else
    GetText(Text, false);
  return Text;
}

void TField::SetText(const String& Value) {
  if (OnSetText)
    OnSetText(this, Value);
  else
    SetTextValue(Value);
}

Variant TField::OldValue() const {
  if (FDataSet == nullptr) DatabaseErrorFmt(SDataSetMissing, nullptr, DisplayName());
  return FDataSet->GetStateFieldValue(dsOldValue, this);
}

Variant TField::CurValue() const {
  if (FDataSet == nullptr) DatabaseErrorFmt(SDataSetMissing, nullptr, DisplayName());
  return FDataSet->GetStateFieldValue(dsCurValue, this);
}

Variant TField::NewValue() const {
  if (FDataSet == nullptr) DatabaseErrorFmt(SDataSetMissing, nullptr, DisplayName());
  return FDataSet->GetStateFieldValue(dsNewValue, this);
}

void TField::SetNewValue(const Variant& Value) {
  if (FDataSet == nullptr) DatabaseErrorFmt(SDataSetMissing, nullptr, DisplayName());
  FDataSet->SetStateFieldValue(dsNewValue, this, Value);
}

// Only lookup fields have something to check. The lists collected here are thrown away: their
// purpose is to raise an error at binding, when a name is wrong, rather than while records are
// read. CalcLookupValue resolves the names again for its own use.
void TField::Bind(bool Binding) {
  if (FFieldKind != fkLookup) return;
  if (Binding) {
    if (FLookupDataSet == nullptr || FKeyFields.empty() || FLookupKeyFields.empty() || FLookupResultField.empty())
      DatabaseErrorFmt(SLookupInfoError, FDataSet, DisplayName());
    std::vector<TField*> Keys;
    FDataSet->GetFieldList(Keys, FKeyFields);
    if (!FLookupDataSet->Active()) FLookupDataSet->Open();
    FLookupDataSet->FieldByName(FLookupResultField);
    std::vector<TField*> LookupKeys;
    FLookupDataSet->GetFieldList(LookupKeys, FLookupKeyFields);
  }
}

TComponent* TField::GetParentComponent() { return FDataSet; }

void TField::SetParentComponent(TComponent* Value) {
  auto* DS = dynamic_cast<TDataSet*>(Value);
  // While read, the field has no name yet: it joins the dataset afterwards.
  if (ComponentState().Contains(csLoading))
    FReadParent = DS;
  else
    SetDataSet(DS);
}

void TField::ReadState(TReader* Reader) {
  // The inherited call reads the properties first, so the field has the name that SetDataSet
  // checks. The remembered parent is cleared before joining, so it is used once.
  TComponent::ReadState(Reader);
  if (FReadParent != nullptr) {
    TDataSet* DS = FReadParent;
    FReadParent = nullptr;
    SetDataSet(DS);
  }
}

// The value for the current record is found by a search in the other dataset. One key field passes
// its value as it is, several pass a zero-based array, the two forms KeyValueAt accepts. A lookup
// dataset that is missing or closed gives null.
void TField::CalcLookupValue() {
  if (FLookupDataSet == nullptr || !FLookupDataSet->Active()) {
    SetAsVariant(Null());
    return;
  }
  std::vector<TField*> Keys;
  FDataSet->GetFieldList(Keys, FKeyFields);
  Variant KeyValues;
  if (Keys.size() == 1) {
    KeyValues = Keys[0]->AsVariant();
  } else {
    KeyValues = VarArrayCreate({0, Integer(Keys.size()) - 1}, varVariant);
    for (std::size_t I = 0; I < Keys.size(); I++) KeyValues[Integer(I)] = Keys[I]->AsVariant();
  }
  SetAsVariant(FLookupDataSet->Lookup(FLookupKeyFields, KeyValues, FLookupResultField));
}

// ---------------------------------------------------------------------------
// TStringField

TStringField::TStringField(TComponent* AOwner) : TField(AOwner) {
  FDataType = ftString;
  FSize = 20;
}

bool TStringField::GetValue(String& Value) const {
  const std::size_t Size = std::size_t(DataSize());
  // The text straight from the browsed record into the string.
  const char* Text;
  // Three answers are possible: the record says null, Text points at the stored bytes, or the
  // value has to be asked for through GetData. Text that fills its slot has no terminator, which
  // is why the length search is bounded by Size.
  switch (ReadInPlace(Text)) {
    case TInPlace::Null:
      return false;
    case TInPlace::Value:
      Value.assign(Text, strnlen(Text, Size));
      return true;
    case TInPlace::Ask:
      break;
  }
  // Short fields are read without an allocation.
  char Small[256];
  // One zeroed byte beyond the value ends text that fills its field. A size of 255 thus needs 256
  // bytes and still fits on the stack; 256 goes to the vector.
  std::vector<char> Large;
  char* Buffer = Small;
  if (Size + 1 > sizeof Small) {
    Large.resize(Size + 1);
    Buffer = Large.data();
  }
  std::memset(Buffer, 0, Size + 1);
  if (!GetData(Buffer)) return false;
  Value.assign(Buffer, strnlen(Buffer, Size));
  return true;
}

namespace {

// The text in a placed slot of Size bytes, up to its terminator or the slot's end: measured
// sixteen bytes a step inside the slot when it holds that many, and a short one copied into
// its string as one block, without a call.
[[gnu::always_inline]] inline String SlotText(const char* Text, std::size_t Size) {
#if defined(__SSE2__)
  if (Size >= 16) {
    // The last step is pulled back to end exactly at the slot's end. With Size 20 the first load
    // covers bytes 0 to 15 and the second 4 to 19; the overlap is known to hold no zero, so the
    // first zero found is still the terminator. Without one, all 20 bytes are the text.
    for (std::size_t At = 0;;) {
      const __m128i V = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Text + At));
      const unsigned End = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(V, _mm_setzero_si128())));
      if (End != 0) return StrOfReadable(Text, At + unsigned(__builtin_ctz(End)));
      if (At + 16 >= Size) return String(Text, Size);
      At = std::min(At + 16, Size - 16);
    }
  }
#endif
  // A slot shorter than sixteen bytes cannot be loaded whole without reading past its end.
  return String(Text, strnlen(Text, Size));
}

}  // namespace

// Flattened: the string is made here whatever the compiler's budget for the whole file.
[[gnu::flatten]] String TStringField::GetAsString() const {
  // The browsed record's text makes the string at once.
  const char* Text;
  switch (ReadInPlace(Text)) {
    case TInPlace::Null:
      return String();
    case TInPlace::Value:
      return SlotText(Text, std::size_t(PlacedValueSize()));
    case TInPlace::Ask:
      break;
  }
  // A null value leaves S empty, so null and empty text look the same here; IsNull tells them
  // apart.
  String S;
  GetValue(S);
  return S;
}

// Unlike GetAsString this can return a view into the record buffer itself, so the text must be
// used before the record moves or changes. Only a value that has to be asked for is held in Space.
std::string_view TStringField::GetAsText(TTextSpace& Space) const {
  // The browsed record's text is seen in its slot, up to its terminator.
  const char* Text;
  switch (ReadInPlace(Text)) {
    case TInPlace::Null:
      return {};
    case TInPlace::Value:
      return {Text, strnlen(Text, std::size_t(PlacedValueSize()))};
    case TInPlace::Ask:
      break;
  }
  Space.Text = GetAsString();
  return Space.Text;
}

Integer TStringField::GetAsInteger() const { return StrToInt(GetAsString()); }
double TStringField::GetAsFloat() const { return StrToFloat(GetAsString()); }
TDateTime TStringField::GetAsDateTime() const { return StrToDateTime(GetAsString()); }

// The first letter decides, in either case: "Yes" and "true" are true, while "1", "No" and empty
// text are false.
bool TStringField::GetAsBoolean() const {
  String S = GetAsString();
  if (S.empty()) return false;
  Char C = UpCase(S[0]);
  return C == 'T' || C == 'Y';
}

Variant TStringField::GetAsVariantValue() const { return Variant(GetAsString()); }

// The buffer starts zeroed, so shorter text ends in zeros, and longer text is cut without a
// message: with FSize 5, "Toronto" is stored as "Toron". TextTooLongFor lets a caller find this
// out beforehand.
void TStringField::SetAsStringValue(const String& V) {
  std::vector<char> Buffer(std::size_t(DataSize()), 0);
  std::memcpy(Buffer.data(), V.data(), std::min<std::size_t>(V.size(), std::size_t(FSize)));
  SetData(Buffer.data());
}

void TStringField::SetAsIntegerValue(Integer V) { SetAsStringValue(IntToStr(V)); }
void TStringField::SetAsFloatValue(double V) { SetAsStringValue(FloatToStr(V)); }
void TStringField::SetAsDateTimeValue(TDateTime V) { SetAsStringValue(DateTimeToStr(V)); }
void TStringField::SetAsBooleanValue(bool V) { SetAsStringValue(V ? "T" : "F"); }
void TStringField::SetVarValue(const Variant& V) { SetAsStringValue(VarToStr(V)); }

void TStringField::GetText(String& Text, bool) const { Text = GetAsString(); }

// Returns the message to show, or an empty string when the text fits or the field holds no plain
// text; it stores and raises nothing itself. For 25 characters in a column of 20 it reports 5 too
// many.
String TextTooLongFor(TField* Field, const String& Text) {
  auto* S = dynamic_cast<TStringField*>(Field);
  if (!S || Length(Text) <= S->Size()) return String();
  return Format("The text for %s is %d characters too long: its column holds %d characters and the text has %d; "
                "nothing was stored.",
                {S->DisplayLabel(), Length(Text) - S->Size(), S->Size(), Length(Text)});
}

// ---------------------------------------------------------------------------
// Numbers

TNumericField::TNumericField(TComponent* AOwner) : TField(AOwner) { FAlignment = taRightJustify; }

void TNumericField::SetDisplayFormat(const String& Value) {
  if (FDisplayFormat != Value) {
    FDisplayFormat = Value;
    PropertyChanged(false);
  }
}

void TNumericField::SetEditFormat(const String& Value) {
  if (FEditFormat != Value) {
    FEditFormat = Value;
    PropertyChanged(false);
  }
}

// An edit format that is not set falls back to the display format, so setting the latter alone
// governs both texts.
const String& TNumericField::FormatFor(bool DisplayText) const {
  return (DisplayText || FEditFormat.empty()) ? FDisplayFormat : FEditFormat;
}

String TNumericField::FormatInteger(Int64 Value, bool DisplayText) const {
  const String& Fmt = FormatFor(DisplayText);
  return Fmt.empty() ? IntToStr(Value) : FormatFloat(Fmt, double(Value));
}

// Whole numbers take the 64-bit path so that large ones keep all their digits, which a detour
// through double could round. Text is parsed under the rules of the field's own type.
void TNumericField::SetVarValue(const Variant& V) {
  if (VarIsStr(V))
    SetAsStringValue(VarToStr(V));
  else if (VarIsOrdinal(V))
    SetAsLargeIntValue(V.AsInt64());
  else
    SetAsFloatValue(V.AsDouble());
}

// Judges single keystrokes, not the number as a whole: "1-E" passes here and is refused when the
// text is parsed.
bool TNumericField::IsValidChar(Char C) const {
  return (C >= '0' && C <= '9') || C == '+' || C == '-' || C == 'E' || C == 'e' || C == DecimalSeparator;
}

TIntegerField::TIntegerField(TComponent* AOwner) : TNumericField(AOwner) {
  FDataType = ftInteger;
  // This is the range the native storage holds. The small and word fields narrow it in their
  // constructors, and CheckRange falls back on it when no limits were set.
  FMinRange = -2147483647LL - 1;
  FMaxRange = 2147483647LL;
}

// The conversions below go through GetValue and StoreValue, so a field of another width replaces
// just these two. On null the result is false and Value stays untouched, which is why callers test
// before using it.
bool TIntegerField::GetValue(Integer& Value) const {
  std::int32_t V = 0;
  if (!GetNative(V)) return false;
  Value = V;
  return true;
}

void TIntegerField::StoreValue(Integer Value) {
  std::int32_t V = Value;
  SetData(&V);
}

// Two zeros mean that no limits were set. Otherwise both values apply, ends included: with 1 and
// 100, a value of 101 raises an error that names 1 and 100.
void TIntegerField::CheckRange(Int64 Value) const {
  Int64 Min = FMinRange, Max = FMaxRange;
  if (FMinValue != 0 || FMaxValue != 0) {
    Min = FMinValue;
    Max = FMaxValue;
  }
  if (Value < Min || Value > Max) RangeError(IntToStr(Value), IntToStr(Min), IntToStr(Max));
}

String TIntegerField::GetAsString() const {
  Integer V;
  return GetValue(V) ? IntToStr(V) : String();
}

std::string_view TIntegerField::GetAsText(TTextSpace& Space) const {
  Integer V;
  if (!GetValue(V)) return {};
  return IntToText(Space, V);
}

Integer TIntegerField::GetAsInteger() const {
  Integer V;
  return GetValue(V) ? V : 0;
}

double TIntegerField::GetAsFloat() const { return GetAsInteger(); }

Variant TIntegerField::GetAsVariantValue() const { return Variant(GetAsInteger()); }

void TIntegerField::SetAsStringValue(const String& V) {
  if (V.empty()) {
    Clear();
    return;
  }
  // Parsing in 64 bits lets 3000000000 be read as the number it is and then refused by CheckRange
  // with a range message, before it is narrowed to 32 bits.
  Int64 L;
  if (!TryStrToInt64(Trim(V), L)) DatabaseErrorFmt(SInvalidIntegerValue, nullptr, V, DisplayName());
  CheckRange(L);
  StoreValue(Integer(L));
}

void TIntegerField::SetAsLargeIntValue(Int64 V) {
  CheckRange(V);
  StoreValue(Integer(V));
}

// The value is rounded before the test, so 2.6 is checked and stored as 3. The test precedes the
// cast because converting a double that does not fit an integer has no defined result.
void TIntegerField::SetAsFloatValue(double V) {
  double R = double(Round(V));
  if (R < double(FMinRange) || R > double(FMaxRange)) RangeError(FloatToStr(V), IntToStr(FMinRange), IntToStr(FMaxRange));
  SetAsIntegerValue(Integer(R));
}

void TIntegerField::GetText(String& Text, bool DisplayText) const {
  Integer V;
  Text = GetValue(V) ? FormatInteger(V, DisplayText) : String();
}

TSmallintField::TSmallintField(TComponent* AOwner) : TIntegerField(AOwner) {
  FDataType = ftSmallint;
  FMinRange = -32768;
  FMaxRange = 32767;
}

bool TSmallintField::GetValue(Integer& Value) const {
  std::int16_t V = 0;
  if (!GetNative(V)) return false;
  Value = V;
  return true;
}

void TSmallintField::StoreValue(Integer Value) {
  std::int16_t V = std::int16_t(Value);
  SetData(&V);
}

TWordField::TWordField(TComponent* AOwner) : TIntegerField(AOwner) {
  FDataType = ftWord;
  FMinRange = 0;
  FMaxRange = 65535;
}

bool TWordField::GetValue(Integer& Value) const {
  // The unsigned type matters: the sixteen bits of 40000 read as a signed number would be -25536.
  std::uint16_t V = 0;
  if (!GetNative(V)) return false;
  Value = V;
  return true;
}

void TWordField::StoreValue(Integer Value) {
  std::uint16_t V = std::uint16_t(Value);
  SetData(&V);
}

TAutoIncField::TAutoIncField(TComponent* AOwner) : TIntegerField(AOwner) { FDataType = ftAutoInc; }

TLargeintField::TLargeintField(TComponent* AOwner) : TNumericField(AOwner) { FDataType = ftLargeint; }

bool TLargeintField::GetValue(Int64& Value) const {
  std::int64_t V = 0;
  if (!GetNative(V)) return false;
  Value = V;
  return true;
}

String TLargeintField::GetAsString() const {
  Int64 V;
  return GetValue(V) ? IntToStr(V) : String();
}

Integer TLargeintField::GetAsInteger() const { return Integer(GetAsLargeInt()); }

Int64 TLargeintField::GetAsLargeInt() const {
  Int64 V;
  return GetValue(V) ? V : 0;
}

double TLargeintField::GetAsFloat() const { return double(GetAsLargeInt()); }

Variant TLargeintField::GetAsVariantValue() const { return Variant(GetAsLargeInt()); }

void TLargeintField::SetAsStringValue(const String& V) {
  if (V.empty()) {
    Clear();
    return;
  }
  Int64 L;
  if (!TryStrToInt64(Trim(V), L)) DatabaseErrorFmt(SInvalidIntegerValue, nullptr, V, DisplayName());
  SetAsLargeIntValue(L);
}

void TLargeintField::SetAsLargeIntValue(Int64 V) {
  std::int64_t N = V;
  SetData(&N);
}

void TLargeintField::SetAsFloatValue(double V) { SetAsLargeIntValue(Round(V)); }

void TLargeintField::GetText(String& Text, bool DisplayText) const {
  Int64 V;
  Text = GetValue(V) ? FormatInteger(V, DisplayText) : String();
}

TFloatField::TFloatField(TComponent* AOwner) : TNumericField(AOwner) { FDataType = ftFloat; }

void TFloatField::SetCurrency(bool Value) {
  if (FCurrency != Value) {
    FCurrency = Value;
    PropertyChanged(false);
  }
}

// Kept between 2 and 15 significant digits, 15 being the number a double carries reliably. A
// request for 0 becomes 2.
void TFloatField::SetPrecision(Integer Value) {
  if (Value < 2) Value = 2;
  if (Value > 15) Value = 15;
  if (FPrecision != Value) {
    FPrecision = Value;
    PropertyChanged(false);
  }
}

bool TFloatField::GetValue(double& Value) const {
  double V = 0;
  if (!GetNative(V)) return false;
  Value = V;
  return true;
}

String TFloatField::GetAsString() const {
  // Read in place without the call: every shown or exported number comes here.
  double V = 0;
  // Display and edit formats and the currency flag play no part here: this is the plain number for
  // code and export, while GetText makes the shown text.
  return GetNative(V) ? FloatToStr(V) : String();
}

std::string_view TFloatField::GetAsText(TTextSpace& Space) const {
  double V = 0;
  if (!GetNative(V)) return {};
  return FloatToText(Space, V);
}

Integer TFloatField::GetAsInteger() const { return Integer(Round(GetAsFloat())); }

double TFloatField::GetAsFloat() const {
  double V;
  return GetValue(V) ? V : 0.0;
}

Variant TFloatField::GetAsVariantValue() const { return Variant(GetAsFloat()); }

void TFloatField::SetAsStringValue(const String& V) {
  if (V.empty()) {
    Clear();
    return;
  }
  Extended F;
  if (!TryStrToFloat(Trim(V), F)) DatabaseErrorFmt(SInvalidFloatValue, nullptr, V, DisplayName());
  SetAsFloatValue(F);
}

void TFloatField::SetAsFloatValue(double V) {
  // Limits apply as soon as one of the two differs from zero, and then both count, ends included.
  if ((FMinValue != 0 || FMaxValue != 0) && (V < FMinValue || V > FMaxValue))
    RangeError(FloatToStr(V), FloatToStr(FMinValue), FloatToStr(FMaxValue));
  SetData(&V);
}

void TFloatField::GetText(String& Text, bool DisplayText) const {
  double V;
  if (!GetValue(V)) {
    Text.clear();
    return;
  }
  // An explicit format wins over the currency flag, and the flag over the general form. For
  // editing, a currency value is written in fixed notation without the currency sign, so that the
  // text can be parsed back.
  const String& Fmt = FormatFor(DisplayText);
  if (!Fmt.empty()) {
    Text = FormatFloat(Fmt, V);
  } else if (FCurrency) {
    Text = FloatToStrF(V, DisplayText ? ffCurrency : ffFixed, FPrecision, CurrencyDecimals);
  } else {
    Text = FloatToStrF(V, ffGeneral, FPrecision, 0);
  }
}

TCurrencyField::TCurrencyField(TComponent* AOwner) : TFloatField(AOwner) {
  FDataType = ftCurrency;
  FCurrency = true;
}

TBCDField::TBCDField(TComponent* AOwner) : TNumericField(AOwner) {
  FDataType = ftBCD;
  FSize = 4;
}

// The native form is Currency's own scaled 64-bit integer, so values go in and out without passing
// through floating point and its rounding.
bool TBCDField::GetValue(Currency& Value) const {
  std::int64_t Scaled = 0;
  if (!GetNative(Scaled)) return false;
  Value = Currency::FromScaled(Scaled);
  return true;
}

String TBCDField::GetAsString() const {
  Currency V;
  return GetValue(V) ? CurrToStr(V) : String();
}

Integer TBCDField::GetAsInteger() const { return Integer(Round(GetAsFloat())); }
double TBCDField::GetAsFloat() const { return GetAsCurrency().ToDouble(); }

Currency TBCDField::GetAsCurrency() const {
  Currency V;
  return GetValue(V) ? V : Currency();
}

Variant TBCDField::GetAsVariantValue() const { return Variant(GetAsCurrency()); }

void TBCDField::SetAsStringValue(const String& V) {
  if (V.empty()) {
    Clear();
    return;
  }
  Currency C;
  if (!TryStrToCurr(Trim(V), C)) DatabaseErrorFmt(SInvalidFloatValue, nullptr, V, DisplayName());
  SetAsCurrencyValue(C);
}

void TBCDField::SetAsCurrencyValue(Currency V) {
  std::int64_t Scaled = V.Scaled;
  SetData(&Scaled);
}

void TBCDField::GetText(String& Text, bool DisplayText) const {
  Currency V;
  if (!GetValue(V)) {
    Text.clear();
    return;
  }
  const String& Fmt = FormatFor(DisplayText);
  Text = Fmt.empty() ? CurrToStr(V) : FormatCurr(Fmt, V);
}

// ---------------------------------------------------------------------------
// TBooleanField

TBooleanField::TBooleanField(TComponent* AOwner) : TField(AOwner) {
  FDataType = ftBoolean;
  SetDisplayValues("True;False");
}

// The two texts are kept by the value they stand for: "Yes;No" puts "Yes" at index 1 and "No" at
// index 0. Without a separator the whole string is the text for true, and false shows as blank.
void TBooleanField::SetDisplayValues(const String& Value) {
  FDisplayValues = Value;
  auto P = Value.find(';');
  if (P == String::npos) {
    FTextValues[1] = Value;
    FTextValues[0].clear();
  } else {
    FTextValues[1] = Value.substr(0, P);
    FTextValues[0] = Value.substr(P + 1);
  }
  PropertyChanged(true);
}

bool TBooleanField::GetValue(bool& Value) const {
  std::int16_t V = 0;
  if (!GetNative(V)) return false;
  Value = V != 0;
  return true;
}

String TBooleanField::GetAsString() const {
  bool V;
  return GetValue(V) ? FTextValues[V ? 1 : 0] : String();
}

bool TBooleanField::GetAsBoolean() const {
  bool V;
  return GetValue(V) && V;
}

Integer TBooleanField::GetAsInteger() const { return GetAsBoolean() ? 1 : 0; }

Variant TBooleanField::GetAsVariantValue() const { return Variant(GetAsBoolean()); }

void TBooleanField::SetAsBooleanValue(bool V) {
  // True is written with every bit set, but GetValue takes whatever is not zero as true.
  std::int16_t N = V ? -1 : 0;
  SetData(&N);
}

void TBooleanField::SetAsStringValue(const String& V) {
  // L cuts both texts to the length typed. With "On;Off", typing "on" stores true, while "O" fits
  // both and stores false, because the false text is tried first. Empty text means the value whose
  // own text is blank, and clears the field if neither is.
  Integer L = Integer(V.size());
  if (L == 0) {
    if (FTextValues[0].empty())
      SetAsBooleanValue(false);
    else if (FTextValues[1].empty())
      SetAsBooleanValue(true);
    else
      Clear();
    return;
  }
  // A prefix of either text is enough.
  if (AnsiSameText(V, Copy(FTextValues[0], 1, L)))
    SetAsBooleanValue(false);
  else if (AnsiSameText(V, Copy(FTextValues[1], 1, L)))
    SetAsBooleanValue(true);
  else
    DatabaseErrorFmt(SInvalidBoolValue, nullptr, V, DisplayName());
}

void TBooleanField::SetVarValue(const Variant& V) {
  if (VarIsStr(V))
    SetAsStringValue(VarToStr(V));
  else
    SetAsBooleanValue(bool(V));
}

void TBooleanField::GetText(String& Text, bool) const { Text = GetAsString(); }

Integer TBooleanField::GetDefaultWidth() const {
  return Integer(std::max(FTextValues[0].size(), FTextValues[1].size()));
}

// ---------------------------------------------------------------------------
// Dates and times

TDateTimeField::TDateTimeField(TComponent* AOwner) : TField(AOwner) { FDataType = ftDateTime; }

TDateField::TDateField(TComponent* AOwner) : TDateTimeField(AOwner) { FDataType = ftDate; }

TTimeField::TTimeField(TComponent* AOwner) : TDateTimeField(AOwner) { FDataType = ftTime; }

void TDateTimeField::SetDisplayFormat(const String& Value) {
  if (FDisplayFormat != Value) {
    FDisplayFormat = Value;
    PropertyChanged(false);
  }
}

// The field type fixes the native form: a day count for dates, milliseconds since midnight for
// times, and a double of milliseconds for both together. SetAsDateTimeValue writes the same three
// forms, so the two switches must change together.
bool TDateTimeField::GetValue(TDateTime& Value) const {
  switch (FDataType) {
    case ftDate: {
      std::int32_t D = 0;
      if (!GetNative(D)) return false;
      Value = NativeDateToDateTime(D);
      return true;
    }
    case ftTime: {
      std::int32_t T = 0;
      if (!GetNative(T)) return false;
      Value = NativeTimeToDateTime(T);
      return true;
    }
    default: {
      double MSecs = 0;
      if (!GetNative(MSecs)) return false;
      Value = NativeMSecsToDateTime(MSecs);
      return true;
    }
  }
}

void TDateTimeField::SetAsDateTimeValue(TDateTime V) {
  switch (FDataType) {
    case ftDate: {
      std::int32_t D = DateTimeToNativeDate(V);
      SetData(&D);
      break;
    }
    case ftTime: {
      std::int32_t T = DateTimeToNativeTime(V);
      SetData(&T);
      break;
    }
    default: {
      double MSecs = DateTimeToNativeMSecs(V);
      SetData(&MSecs);
      break;
    }
  }
}

namespace {

// Stored milliseconds as a time stamp: whole ones, which every stored value is, by one
// integer division without the call.
[[gnu::always_inline]] inline TTimeStamp StampOfMSecs(double MSecs) {
  // For 172801000 the division gives day 2 and 1000 milliseconds into it. Negative, fractional and
  // huge values go the general way; so does a value that is not a number, since it fails the first
  // comparison. The upper bound also keeps the cast to an integer defined.
  if (MSecs >= 0 && MSecs < 0x1p52) {
    const auto Whole = static_cast<std::int64_t>(MSecs);
    if (double(Whole) == MSecs) return TTimeStamp{Integer(Whole % MSecsPerDay), Integer(Whole / MSecsPerDay)};
  }
  return MSecsToTimeStamp(MSecs);
}

// A stored date and time as "c" shows it: the settings' usual forms written at once, the
// general steps otherwise.
[[gnu::noinline]] String DateTimeStampGeneral(const TTimeStamp& TS) {
  static const String Both("c");
  return FormatTimeStamp(Both, TS);
}

[[gnu::always_inline]] inline String DateTimeStampText(const TTimeStamp& TS) {
  char Buffer[48];
  // A null result means the current settings use a form the quick writer does not know; the
  // formatter then does the work.
  if (char* End = TimeStampToStrBuf(Buffer, TS)) return StrOfReadable(Buffer, std::size_t(End - Buffer));
  return DateTimeStampGeneral(TS);
}

}  // namespace

String TDateTimeField::GetAsString() const {
  // Takes the quick way just for combined values. Its result must stay equal to what GetText gives
  // without display, because callers may use either.
  if (FDataType != ftDate && FDataType != ftTime) {
    // What GetText gives: every exported or compared date cell reads it.
    double MSecs = 0;
    return GetNative(MSecs) ? DateTimeStampText(StampOfMSecs(MSecs)) : String();
  }
  String Text;
  GetText(Text, false);
  return Text;
}

std::string_view TDateTimeField::GetAsText(TTextSpace& Space) const {
  if (FDataType != ftDate && FDataType != ftTime) {
    double MSecs = 0;
    if (!GetNative(MSecs)) return {};
    const TTimeStamp TS = StampOfMSecs(MSecs);
    // The view looks into Space.Buffer on the quick way and into Space.Text on the other, so in
    // both cases it lasts until Space is used again.
    if (char* End = TimeStampToStrBuf(Space.Buffer, TS)) return {Space.Buffer, std::size_t(End - Space.Buffer)};
    Space.Text = DateTimeStampGeneral(TS);
    return Space.Text;
  }
  Space.Text = GetAsString();
  return Space.Text;
}

double TDateTimeField::GetAsFloat() const { return GetAsDateTime(); }

TDateTime TDateTimeField::GetAsDateTime() const {
  TDateTime V;
  return GetValue(V) ? V : 0.0;
}

Variant TDateTimeField::GetAsVariantValue() const { return VarFromDateTime(GetAsDateTime()); }

void TDateTimeField::SetAsStringValue(const String& V) {
  if (V.empty()) {
    Clear();
    return;
  }
  // Each type accepts its own form of text. D is used only after a successful parse, as a failed
  // one raises an error first.
  TDateTime D;
  bool Ok;
  switch (FDataType) {
    case ftDate:
      Ok = TryStrToDate(V, D);
      break;
    case ftTime:
      Ok = TryStrToTime(V, D);
      break;
    default:
      Ok = TryStrToDateTime(V, D);
      break;
  }
  if (!Ok) DatabaseErrorFmt(SInvalidDateValue, nullptr, V, DisplayName());
  SetAsDateTimeValue(D);
}

void TDateTimeField::SetVarValue(const Variant& V) {
  if (VarIsStr(V))
    SetAsStringValue(VarToStr(V));
  else
    SetAsDateTimeValue(VarToDateTime(V));
}

void TDateTimeField::GetText(String& Text, bool DisplayText) const {
  static const String Both("c");
  // The display format counts just for display. Text for editing uses the standard form of the
  // type, because SetAsStringValue has to be able to read it back.
  const String* Fmt = &Both;
  if (DisplayText && !FDisplayFormat.empty())
    Fmt = &FDisplayFormat;
  else if (FDataType == ftDate)
    Fmt = &ShortDateFormat;
  else if (FDataType == ftTime)
    Fmt = &LongTimeFormat;
  if (FDataType != ftDate && FDataType != ftTime) {
    // Every shown date and time cell comes here: formatted from the stored
    // milliseconds without a TDateTime in between.
    double MSecs = 0;
    if (!GetNative(MSecs)) {
      Text.clear();
      return;
    }
    // Comparing the pointers tells whether the standard form was chosen, the one that
    // DateTimeStampText can write quickly.
    Text = Fmt == &Both ? DateTimeStampText(StampOfMSecs(MSecs)) : FormatTimeStamp(*Fmt, StampOfMSecs(MSecs));
    return;
  }
  TDateTime V;
  if (!GetValue(V)) {
    Text.clear();
    return;
  }
  Text = FormatDateTime(*Fmt, V);
}

Integer TDateTimeField::GetDefaultWidth() const {
  switch (FDataType) {
    case ftDate:
      return 10;
    case ftTime:
      return 10;
    default:
      return 18;
  }
}

// ---------------------------------------------------------------------------
// Binary fields

TBinaryField::TBinaryField(TComponent* AOwner) : TField(AOwner) {}

// Value is sized and zeroed before the read, so after a false result it holds zeros rather than
// its former content. Callers must go by the result.
bool TBinaryField::GetBytes(String& Value) const {
  Value.assign(std::size_t(DataSize()), '\0');
  return GetData(Value.data());
}

// Storage has a fixed size: shorter data is padded with zeros and longer data is cut.
void TBinaryField::SetBytes(const String& Value) {
  String Buffer(std::size_t(DataSize()), '\0');
  std::memcpy(Buffer.data(), Value.data(), std::min(Value.size(), Buffer.size()));
  SetData(Buffer.data());
}

String TBinaryField::GetAsString() const {
  String V;
  return GetBytes(V) ? V : String();
}

Variant TBinaryField::GetAsVariantValue() const { return Variant(GetAsString()); }

void TBinaryField::SetVarValue(const Variant& V) { SetBytes(VarToStr(V)); }

void TBinaryField::GetText(String& Text, bool) const {
  Text = FDataType == ftVarBytes ? "(VarBytes)" : "(Bytes)";
}

TBytesField::TBytesField(TComponent* AOwner) : TBinaryField(AOwner) {
  FDataType = ftBytes;
  FSize = 16;
}

TVarBytesField::TVarBytesField(TComponent* AOwner) : TBinaryField(AOwner) {
  FDataType = ftVarBytes;
  FSize = 16;
}

bool TVarBytesField::GetBytes(String& Value) const {
  String Buffer(std::size_t(DataSize()), '\0');
  if (!GetData(Buffer.data())) return false;
  std::uint16_t Len;
  std::memcpy(&Len, Buffer.data(), 2);
  // The slot begins with a two-byte length and the data follows. The stored length is held to the
  // field's size, so a prefix of 300 in a field of 16 yields 16 bytes instead of running past the
  // data.
  Len = std::min<std::uint16_t>(Len, std::uint16_t(FSize));
  Value = Buffer.substr(2, Len);
  return true;
}

// Mirrors GetBytes. Of 20 bytes given to a field of 16, the prefix says 16 and the first 16 bytes
// follow from position 2; the unused rest of the slot stays zero.
void TVarBytesField::SetBytes(const String& Value) {
  String Buffer(std::size_t(DataSize()), '\0');
  std::uint16_t Len = std::uint16_t(std::min<std::size_t>(Value.size(), std::size_t(FSize)));
  std::memcpy(Buffer.data(), &Len, 2);
  std::memcpy(Buffer.data() + 2, Value.data(), Len);
  SetData(Buffer.data());
}

// ---------------------------------------------------------------------------
// Blob fields

TBlobField::TBlobField(TComponent* AOwner) : TField(AOwner) { FDataType = ftBlob; }

TMemoField::TMemoField(TComponent* AOwner) : TBlobField(AOwner) { FDataType = ftMemo; }

TGraphicField::TGraphicField(TComponent* AOwner) : TBlobField(AOwner) { FDataType = ftGraphic; }

namespace {

// Reads until the stream gives nothing more, so its size need not be known beforehand, and zero
// bytes inside the data are kept.
String ReadAll(TStream* Stream) {
  String S;
  char Chunk[4096];
  for (;;) {
    Integer N = Stream->Read(Chunk, Integer(sizeof Chunk));
    if (N <= 0) break;
    S.append(Chunk, std::size_t(N));
  }
  return S;
}

}  // namespace

String TBlobField::GetAsString() const {
  if (DataSet() == nullptr) DatabaseErrorFmt(SDataSetMissing, nullptr, DisplayName());
  std::unique_ptr<TStream> Stream(DataSet()->CreateBlobStream(const_cast<TBlobField*>(this), bmRead));
  return ReadAll(Stream.get());
}

Variant TBlobField::GetAsVariantValue() const { return Variant(GetAsString()); }

void TBlobField::SetAsStringValue(const String& V) {
  if (DataSet() == nullptr) DatabaseErrorFmt(SDataSetMissing, nullptr, DisplayName());
  // With a TBlobStream, the value reaches the dataset when the stream is destroyed at the end of
  // this method. Opening for bmWrite already marks it modified, so empty text stores an empty
  // value although nothing is written.
  std::unique_ptr<TStream> Stream(DataSet()->CreateBlobStream(this, bmWrite));
  if (!V.empty()) Stream->Write(V.data(), Integer(V.size()));
}

void TBlobField::SetVarValue(const Variant& V) { SetAsStringValue(VarToStr(V)); }

void TBlobField::Clear() { SetAsStringValue(String()); }

Integer TBlobField::BlobSize() const {
  std::unique_ptr<TStream> Stream(DataSet()->CreateBlobStream(const_cast<TBlobField*>(this), bmRead));
  return Integer(Stream->Size());
}

// After a change the content is what counts: an emptied blob is null and a filled one is not.
// Until then the ordinary null test of the base class answers.
bool TBlobField::GetIsNull() const {
  if (FModified) return BlobSize() == 0;
  return TField::GetIsNull();
}

void TBlobField::GetText(String& Text, bool) const {
  const char* Name;
  switch (FDataType) {
    case ftMemo:
    case ftFmtMemo:
    case ftOraClob:
      Name = "Memo";
      break;
    case ftGraphic:
      Name = "Graphic";
      break;
    default:
      Name = "Blob";
      break;
  }
  // Upper case when there is a value.
  Text = "(" + (IsNull() ? LowerCase(Name) : UpperCase(Name)) + ")";
}

void TBlobField::LoadFromStream(TStream* Stream) { SetAsStringValue(ReadAll(Stream)); }

void TBlobField::SaveToStream(TStream* Stream) const {
  String S = GetAsString();
  if (!S.empty()) Stream->Write(S.data(), Integer(S.size()));
}

void TBlobField::LoadFromFile(const String& FileName) {
  TFileStream Stream(FileName, fmOpenRead);
  LoadFromStream(&Stream);
}

void TBlobField::SaveToFile(const String& FileName) const {
  SaveFileSafely(FileName, [this](TStream* Stream) { SaveToStream(Stream); });
}

// Runs for the fields of a dataset at post, cancel, delete and close. CloseBlob is called just for
// a blob changed since the last time, and clearing the flag makes a second call harmless.
void TBlobField::FreeBuffers() {
  if (FModified) {
    if (DataSet() != nullptr) DataSet()->CloseBlob(this);
    FModified = false;
  }
}

// ---------------------------------------------------------------------------
// TFields

TFields::~TFields() { Clear(); }

void TFields::RaiseIndexError() const { DatabaseError(SFieldIndexError, FDataSet); }

// A dataset being destroyed is not told, since its listeners should no longer look at its fields.
void TFields::Changed() {
  if (FDataSet != nullptr && !FDataSet->ComponentState().Contains(csDestroying))
    FDataSet->DataEvent(deFieldListChange, 0);
}

// The list is what sets the field's link to the dataset. An offset into a record belongs to the
// layout of one open dataset, so it is reset to -1 on joining as on leaving.
void TFields::Add(TField* Field) {
  FList.push_back(Field);
  IndexByName(FNames.get(), Field->FFieldName, Field, true);
  Field->FDataSet = FDataSet;
  Field->FRecordOffset = -1;
  Changed();
}

// A field that is not in the list is ignored without an event. The index entry goes while the
// field still has the name it was filed under.
void TFields::Remove(TField* Field) {
  auto It = std::find(FList.begin(), FList.end(), Field);
  if (It == FList.end()) return;
  FList.erase(It);
  IndexByName(FNames.get(), Field->FFieldName, Field, false);
  Field->FDataSet = nullptr;
  Field->FRecordOffset = -1;
  Changed();
}

void TFields::Clear() {
  // The index points at fields about to be freed, so it goes first; a later search builds it again
  // if the list is long enough.
  FNames.reset();
  // Fields the dataset made are freed; persistent ones belong to their owner.
  while (!FList.empty()) {
    TField* F = FList.back();
    FList.pop_back();
    // The field is taken off the list and unlinked before it is deleted. Its destructor then finds
    // no dataset and does not try to close it or to remove itself from the list being emptied.
    F->FDataSet = nullptr;
    if (F->Owner() == FDataSet) delete F;
  }
  Changed();
}

Integer TFields::IndexOf(const TField* Field) const {
  auto It = std::find(FList.begin(), FList.end(), Field);
  return It == FList.end() ? -1 : Integer(It - FList.begin());
}

// Value is the position after the move and is held to the list's range. Moving A in A B C D to
// position 2 takes it out, leaving B C D, and puts it back as B C A D. The name index carries no
// order and needs no change.
void TFields::SetFieldIndex(TField* Field, Integer Value) {
  Integer Cur = IndexOf(Field);
  if (Cur < 0) return;
  Integer Last = Count() - 1;
  if (Value < 0) Value = 0;
  if (Value > Last) Value = Last;
  if (Value == Cur) return;
  FList.erase(FList.begin() + Cur);
  FList.insert(FList.begin() + Value, Field);
  Field->PropertyChanged(true);
  Changed();
}

TField* TFields::FindField(const String& FieldName) const {
  // Built at the first search once there are 32 fields; from then on Add, Remove and SetFieldName
  // keep it current, even if the list becomes shorter.
  if (!FNames && FList.size() >= NameIndexFrom) {
    FNames = std::make_unique<TNameIndex<TField>>();
    for (TField* F : FList) IndexByName(FNames.get(), F->FFieldName, F, true);
  }
  return FindByName(
      FNames.get(), FieldName, Count(), [this](Integer I) { return FList[std::size_t(I)]; },
      [](TField* F) -> const String& { return F->FieldName(); });
}

TField* TFields::FieldByName(const String& FieldName) const {
  TField* F = FindField(FieldName);
  if (F == nullptr) DatabaseErrorFmt(SFieldNotFound, FDataSet, FieldName);
  return F;
}

// Calculated and lookup fields share the number -1 and unbound fields have 0, so such a number
// finds merely the first of them.
TField* TFields::FieldByNumber(Integer FieldNo) const {
  for (TField* F : FList)
    if (F->FieldNo() == FieldNo) return F;
  return nullptr;
}

void TFields::CheckFieldName(const String& FieldName) const {
  if (FieldName.empty()) DatabaseError("Field name missing", FDataSet);
  if (FindField(FieldName) != nullptr) DatabaseErrorFmt(SDuplicateFieldName, FDataSet, FieldName);
}

void TFields::GetFieldNames(TStrings* List) const {
  List->BeginUpdate();
  try {
    List->Clear();
    for (TField* F : FList) List->Add(F->FieldName());
  } catch (...) {
    List->EndUpdate();
    throw;
  }
  List->EndUpdate();
}

// ---------------------------------------------------------------------------
// TDataSet

TDataSet::TDataSet(TComponent* AOwner)
    : TComponent(AOwner), FFields(new TFields(this)), FFieldDefs(new TFieldDefs(this)) {}

TDataSet::~TDataSet() {
  // Descendants close themselves in their destructor, while their virtuals
  // still work; here only what remains is undone, without calling them.
  while (!FDataSources.empty()) {
    TDataSource* S = FDataSources.back();
    FDataSources.pop_back();
    // The link is cut before the event, so the source finds no dataset when it works out its
    // state, and its links become inactive.
    S->FDataSet = nullptr;
    S->DataEvent(deUpdateState, 0);
  }
  FFields->Clear();
  delete FFields;
  FFields = nullptr;
  delete FFieldDefs;
  FFieldDefs = nullptr;
}

void TDataSet::CheckActive() const {
  if (FState == dsInactive) DatabaseError(SDataSetClosed, const_cast<TDataSet*>(this));
}

void TDataSet::CheckInactive() const {
  if (Active()) DatabaseError(SDataSetOpen, const_cast<TDataSet*>(this));
}

void TDataSet::Loaded() {
  TComponent::Loaded();
  try {
    // While the component was being read, SetActive only noted the wish to open. The opening
    // happens here, when the properties it depends on are in place. At design time a failure is
    // reported and the form goes on loading.
    if (FStreamedActive) SetActive(true);
  } catch (...) {
    if (ComponentState().Contains(csDesigning))
      InternalHandleException();
    else
      throw;
  }
}

void TDataSet::SetActive(bool Value) {
  if (ComponentState().Contains(csReading) || ComponentState().Contains(csLoading)) {
    FStreamedActive = Value;
    return;
  }
  if (Active() == Value) return;
  if (Value) {
    DoBeforeOpen();
    try {
      OpenCursor();
      // Browse state is announced once the ring is filled, so links that become active find
      // records to show. On failure the state goes back first and the buffers are freed
      // afterwards, so nothing is told to read a freed buffer.
      SetState(dsBrowse);
    } catch (...) {
      SetState(dsInactive);
      CloseCursor();
      throw;
    }
    DoAfterOpen();
    if (!IsEmpty()) DoAfterScroll();
  } else {
    bool Destroying = ComponentState().Contains(csDestroying);
    if (!Destroying) DoBeforeClose();
    // Links hear of the closing while buffers and fields still exist, and can let go of them; only
    // then does CloseCursor free them. During destruction the events before and after are left
    // out.
    SetState(dsInactive);
    CloseCursor();
    if (!Destroying) DoAfterClose();
  }
}

void TDataSet::OpenCursor() {
  // Asked before InternalOpen, because fields made during the opening are the default ones that
  // CloseCursor must destroy. Once they exist, the count no longer tells them from persistent
  // fields.
  FDefaultFields = FieldCount() == 0;
  InternalOpen();
  FInternalOpenComplete = true;
  ClearBuffers();
  // This both sizes the ring and fills it with the first records, by way of SetBufferCount.
  // Filling clears FBOF, so it is set again afterwards.
  UpdateBufferCount();
  FBOF = true;
}

void TDataSet::CloseCursor() {
  FInternalOpenComplete = false;
  FreeFieldBuffers();
  ClearBuffers();
  // The buffers are released while the descendant is still open, since it allocated them and may
  // need its record layout to free them. The ring is emptied first so that no counter refers to a
  // missing buffer.
  SetBufListSize(0);
  FBufferCount = 0;
  InternalClose();
  // Default fields live only while the dataset is open.
  if (FDefaultFields) DestroyFields();
  FDefaultFields = false;
  FCalcBuffer = nullptr;
}

// Persistent fields win: a definition makes a field only when none has its name. The new field
// joins the list by itself in CreateField, so the result need not be kept.
void TDataSet::CreateFields() {
  for (Integer I = 0; I < FFieldDefs->Count(); I++) {
    TFieldDef* Def = FFieldDefs->Items(I);
    if (Def->DataType() != ftUnknown && FindField(Def->Name()) == nullptr) Def->CreateField(this);
  }
}

void TDataSet::DestroyFields() { FFields->Clear(); }

// Gives fields their numbers and places for the open cursor, or takes them away. A data field must
// have a definition of its name, of the same type or one of the accepted pairs, such as an integer
// field over an auto-increment column; a mismatch raises an error here instead of misreading
// records later.
void TDataSet::BindFields(bool Binding) {
  FCalcFieldsSize = 0;
  FInternalCalcFields = false;
  for (TField* F : *FFields) {
    F->FRecordOffset = -1;
    if (!Binding) {
      F->Bind(false);
      F->SetFieldNoInternal(0);
      continue;
    }
    if (F->FieldKind() == fkCalculated || F->FieldKind() == fkLookup) {
      // Calculated values live after the record data: a flag byte, then the value.
      F->SetFieldNoInternal(-1);
      // The offset is the sum of the places before it. Two calculated fields with data sizes 4 and
      // 2 get offsets 0 and 5, and the area takes 8 bytes in the end.
      F->SetOffsetInternal(FCalcFieldsSize);
      FCalcFieldsSize += F->DataSize() + 1;
    } else {
      TFieldDef* Def = FFieldDefs->Find(F->FieldName());
      F->SetFieldNoInternal(Def->FieldNo());
      if (F->FieldKind() == fkInternalCalc) FInternalCalcFields = true;
      bool Compatible = Def->DataType() == F->DataType() ||
                        (F->IsBlob() && (Def->DataType() >= ftBlob && Def->DataType() <= ftTypedBinary)) ||
                        (F->DataType() == ftString && Def->DataType() == ftFixedChar) ||
                        (F->DataType() == ftInteger && Def->DataType() == ftAutoInc);
      if (!Compatible)
        DatabaseErrorFmt(SFieldTypeMismatch, this, F->DisplayName(), String(FieldTypeNames[F->DataType()]),
                         String(FieldTypeNames[Def->DataType()]));
      if (F->DataType() == ftString && F->Size() != Def->Size() && Def->Size() > 0)
        DatabaseErrorFmt(SFieldSizeMismatch, this, F->DisplayName(), F->Size(), Def->Size());
    }
    F->Bind(true);
  }
}

void TDataSet::GetChildren(const TGetChildProc& Proc, TComponent* Root) {
  for (TField* F : *FFields)
    if (F->Owner() == Root) Proc(F);
}

void TDataSet::SetChildOrder(TComponent* Child, Integer Order) {
  if (auto* F = dynamic_cast<TField*>(Child); F && F->DataSet() == this) F->SetIndex(Order);
}

TField* TDataSet::FieldByName(const String& FieldName) const { return FFields->FieldByName(FieldName); }

// Adds to List without clearing it, so callers pass an empty one. An unknown name raises an error,
// while blank names between separators are skipped: "A;;B" gives two fields.
void TDataSet::GetFieldList(std::vector<TField*>& List, const String& FieldNames) const {
  std::size_t Pos = 0;
  while (Pos < FieldNames.size()) {
    String Name = ExtractFieldName(FieldNames, Pos);
    if (!Name.empty()) List.push_back(FieldByName(Name));
  }
}

void TDataSet::GetFieldList(TList* List, const String& FieldNames) const {
  std::vector<TField*> Fields;
  GetFieldList(Fields, FieldNames);
  for (TField* F : Fields) List->Add(F);
}

// Without fields, as on a closed dataset that has no persistent ones, the names come from the
// definitions, which are fetched if they are out of date.
void TDataSet::GetFieldNames(TStrings* List) {
  if (FFields->Count() > 0) {
    FFields->GetFieldNames(List);
    return;
  }
  FFieldDefs->Update();
  List->BeginUpdate();
  List->Clear();
  for (Integer I = 0; I < FFieldDefs->Count(); I++) List->Add(FFieldDefs->Items(I)->Name());
  List->EndUpdate();
}

// One name gives its plain value, several separated by semicolons give a zero-based array in the
// order of the names. SetFieldValues takes the same two forms.
Variant TDataSet::FieldValues(const String& FieldName) const {
  std::vector<TField*> Fields;
  GetFieldList(Fields, FieldName);
  if (Fields.size() == 1) return Fields[0]->AsVariant();
  Variant Result = VarArrayCreate({0, Integer(Fields.size()) - 1}, varVariant);
  for (std::size_t I = 0; I < Fields.size(); I++) Result[Integer(I)] = Fields[I]->AsVariant();
  return Result;
}

void TDataSet::SetFieldValues(const String& FieldName, const Variant& Value) {
  std::vector<TField*> Fields;
  GetFieldList(Fields, FieldName);
  if (Fields.size() == 1) {
    Fields[0]->SetAsVariant(Value);
    return;
  }
  for (std::size_t I = 0; I < Fields.size(); I++)
    Fields[I]->SetAsVariant(KeyValueAt(Value, Integer(I), Integer(Fields.size())));
}

TStream* TDataSet::CreateBlobStream(TField*, TBlobStreamMode) { DatabaseError(SNoBlobSupport, this); }

// --- states and events

void TDataSet::SetState(TDataSetState Value) {
  if (FState != Value) {
    FState = Value;
    // The modified flag belongs to one edit, so each change of state starts it afresh.
    FModified = false;
    DataEvent(deUpdateState, 0);
  }
}

// Switches the state without an event and holds back the controls, so listeners do not take the
// detour for a real change. Each call needs a RestoreState with the returned value, on the
// exception path too, or the controls stay disabled.
TDataSetState TDataSet::SetTempState(TDataSetState Value) {
  TDataSetState Result = FState;
  FState = Value;
  FDisableCount++;
  FModified = false;
  return Result;
}

void TDataSet::RestoreState(TDataSetState Value) {
  FState = Value;
  FDisableCount--;
  FModified = false;
}

// Calls nest, and just the outermost one records the state to compare with later. The event for
// re-enabling starts as a plain data change and is raised to a layout change if something more
// happens meanwhile.
void TDataSet::DisableControls() {
  if (FDisableCount == 0) {
    FDisableState = FState;
    FEnableEvent = deDataSetChange;
  }
  FDisableCount++;
}

void TDataSet::EnableControls() {
  // A surplus call is ignored. When the last one is undone, listeners first learn of a changed
  // state and then get a single event for whatever they missed, provided the dataset was open both
  // before and after.
  if (FDisableCount == 0) return;
  FDisableCount--;
  if (FDisableCount == 0) {
    if (FDisableState != FState) DataEvent(deUpdateState, 0);
    if (FDisableState != dsInactive && FState != dsInactive) DataEvent(FEnableEvent, 0);
  }
}

// The test for membership skips a source that a handler detached or destroyed in the meantime. One
// attached during the round is not told of this event.
void TDataSet::TellEachSource(const std::vector<TDataSource*>& Sources, TDataEvent Event, NativeInt Info) {
  // A copy: a handler may attach or detach data sources.
  for (TDataSource* S : TSnapshot<TDataSource>(Sources))
    if (std::find(Sources.begin(), Sources.end(), S) != Sources.end()) S->DataEvent(Event, Info);
}

void TDataSet::DataEventInFull(TDataEvent Event, NativeInt Info) {
  switch (Event) {
    case deFieldChange: {
      auto* Field = reinterpret_cast<TField*>(Info);
      if (Field->FieldKind() == fkData || Field->FieldKind() == fkInternalCalc) SetModified(true);
      // The dataset reacts before its listeners do: it notes the change, recalculates dependent
      // fields and fires the field's own event, so that controls then read finished values. Values
      // typed as a search key belong to no record, so they cause neither a calculation nor
      // OnChange.
      if (FState != dsSetKey) {
        if (FInternalCalcFields && Field->FieldKind() == fkData)
          RefreshInternalCalcFields(ActiveBuffer());
        else if (FCalcFieldsSize != 0 && FAutoCalcFields && Field->FieldKind() == fkData)
          GetCalcFields(ActiveBuffer());
        Field->Change();
      }
      break;
    }
    case dePropertyChange:
      // Marks the definitions as out of date, so that the next Update asks the descendant for them
      // again.
      FFieldDefs->SetUpdated(false);
      break;
    default:
      break;
  }
  if (!ControlsDisabled() && FState != dsBlockRead) {
    // Without sources there is nothing to tell, and a lone source needs no copy of the list.
    if (FDataSources.empty()) return;
    if (FDataSources.size() == 1) {
      FDataSources.front()->DataEvent(Event, Info);
      return;
    }
    TellEachSource(FDataSources, Event, Info);
  } else if ((Event == deUpdateState && FState == dsInactive) || Event == deLayoutChange) {
    // Re-enabling must then tell the links everything changed.
    FEnableEvent = deLayoutChange;
  }
}

void TDataSet::DoAfterCancel() { FireEvent(AfterCancel); }
void TDataSet::DoAfterClose() { FireEvent(AfterClose); }
void TDataSet::DoAfterDelete() { FireEvent(AfterDelete); }
void TDataSet::DoAfterEdit() { FireEvent(AfterEdit); }
void TDataSet::DoAfterInsert() { FireEvent(AfterInsert); }
void TDataSet::DoAfterOpen() { FireEvent(AfterOpen); }
void TDataSet::DoAfterPost() { FireEvent(AfterPost); }
void TDataSet::DoAfterRefresh() { FireEvent(AfterRefresh); }
void TDataSet::DoBeforeCancel() { FireEvent(BeforeCancel); }
void TDataSet::DoBeforeClose() { FireEvent(BeforeClose); }
void TDataSet::DoBeforeDelete() { FireEvent(BeforeDelete); }
void TDataSet::DoBeforeEdit() { FireEvent(BeforeEdit); }
void TDataSet::DoBeforeInsert() { FireEvent(BeforeInsert); }
void TDataSet::DoBeforeOpen() { FireEvent(BeforeOpen); }
void TDataSet::DoBeforePost() { FireEvent(BeforePost); }
void TDataSet::DoBeforeRefresh() { FireEvent(BeforeRefresh); }
void TDataSet::DoOnCalcFields() { FireEvent(OnCalcFields); }
void TDataSet::DoOnNewRecord() { FireEvent(OnNewRecord); }

// The bare throw passes on the exception being handled, so this may be called only from inside a
// catch block.
void TDataSet::InternalHandleException() {
  // Without a handler to report to, the exception goes on.
  if (!ApplicationHandleException) throw;
  ApplicationHandleException(this);
}

// --- the ring

void TDataSet::SetBufListSize(Integer Value) {
  Integer Cur = Integer(FBuffers.size());
  if (Value > Cur) {
    // With the room reserved, adding the pointer cannot fail, so a buffer just allocated is not
    // lost. If an allocation fails, the buffers made before it stay on the list.
    FBuffers.reserve(std::size_t(Value));
    while (Integer(FBuffers.size()) < Value) FBuffers.push_back(AllocRecordBuffer());
  } else {
    while (Integer(FBuffers.size()) > Value) {
      TRecordBuffer B = FBuffers.back();
      FBuffers.pop_back();
      FreeRecordBuffer(B);
    }
  }
}

void TDataSet::SetBufferCount(Integer Value) {
  constexpr Integer MaxBufferCount = 1024;
  if (Value < 1) Value = 1;
  if (Value > MaxBufferCount) Value = MaxBufferCount;
  if (Value == FBufferCount) return;
  if (Value < FBufferCount && FRecordCount > 0) {
    // Keep the active record inside the smaller ring: records before it go first.
    Integer Drop = FActiveRecord - (Value - 1);
    // With the active record at 7 and a new count of 5, Drop is 3: the three oldest buffers go to
    // the back, where they can be released, and the active record lands on 4, the last place. The
    // cursor's index becomes -1 if its record was among them, and the links' windows move by the
    // same amount.
    if (Drop > 0) {
      for (Integer I = 0; I < Drop; I++) MoveBuffer(0, Integer(FBuffers.size()) - 1);
      FRecordCount -= Drop;
      FActiveRecord -= Drop;
      FCurrentRecord = FCurrentRecord >= Drop ? FCurrentRecord - Drop : -1;
      for (TDataSource* S : FDataSources)
        for (TDataLink* L : S->FDataLinks)
          if (L->FActive) L->FFirstRecord -= Drop;
    }
    if (FRecordCount > Value) FRecordCount = Value;
    if (FCurrentRecord >= FRecordCount) FCurrentRecord = -1;
  }
  // The list holds one buffer more than the ring counts. That spare takes the next record read, so
  // a failed read spoils no record on view.
  SetBufListSize(Value + 1);
  FBufferCount = Value;
  GetNextRecords();
  // New room is filled with following records first and with earlier ones if the data ends before
  // that. Records put in front push the others down, so each active link's window moves along to
  // keep showing the same ones.
  Integer Added = GetPriorRecords();
  if (Added > 0)
    for (TDataSource* S : FDataSources)
      for (TDataLink* L : S->FDataLinks)
        if (L->FActive) L->FFirstRecord += Added;
}

void TDataSet::UpdateBufferCount() {
  if (!IsCursorOpen()) return;
  // The ring is as large as the most demanding link wants, and at least one record. It is worked
  // out again whenever sources or links come and go or change their size.
  Integer Max = 1;
  for (TDataSource* S : FDataSources)
    for (TDataLink* L : S->FDataLinks) Max = std::max(Max, L->FBufferCount);
  SetBufferCount(Max);
}

// The buffer moves to NewIndex and those between shift by one place towards the gap: from A B C D,
// moving 0 to 3 gives B C D A. Pointers to the buffers stay valid, but their positions do not.
void TDataSet::MoveBuffer(Integer CurIndex, Integer NewIndex) {
  if (CurIndex == NewIndex) return;
  // Every scroll past the ring's end comes here: a rotation moves no memory of the vector,
  // and neighbours (a ring of one and its spare buffer) just swap.
  auto Begin = FBuffers.begin();
  if (CurIndex - NewIndex == 1 || NewIndex - CurIndex == 1) {
    std::swap(Begin[CurIndex], Begin[NewIndex]);
    return;
  }
  if (CurIndex < NewIndex) std::rotate(Begin + CurIndex, Begin + CurIndex + 1, Begin + NewIndex + 1);
  else std::rotate(Begin + NewIndex, Begin + CurIndex, Begin + CurIndex + 1);
}

// Both ends at once describe an empty dataset. A current record of -1 says that the cursor stands
// on no record of the ring, so the next SetCurrentRecord has to move it.
void TDataSet::ClearBuffers() {
  FRecordCount = 0;
  FActiveRecord = 0;
  FCurrentRecord = -1;
  FBOF = true;
  FEOF = true;
}

// Called when the first buffer has just been filled, to make it a ring of one active record.
void TDataSet::ActivateBuffers() {
  FRecordCount = 1;
  FActiveRecord = 0;
  FBOF = false;
  FEOF = false;
}

// Brings the descendant's cursor to the record of a buffer, and does nothing if it is known to be
// there. New records not yet stored have no place of their own: those flagged as before the first
// or after the last send the cursor to that end. The index is noted last, after the move has
// succeeded.
void TDataSet::SetCurrentRecord(Integer Index) {
  if (FCurrentRecord == Index) return;
  TRecordBuffer Buffer = FBuffers[std::size_t(Index)];
  switch (GetBookmarkFlag(Buffer)) {
    case bfCurrent:
    case bfInserted:
      InternalSetToRecord(Buffer);
      break;
    case bfBOF:
      InternalFirst();
      break;
    case bfEOF:
      InternalLast();
      break;
  }
  FCurrentRecord = Index;
}

void TDataSet::UpdateCursorPos() {
  if (FRecordCount > 0) SetCurrentRecord(FActiveRecord);
}

bool TDataSet::GetNextRecord() {
  TGetMode Mode = gmNext;
  if (FRecordCount > 0) {
    SetCurrentRecord(FRecordCount - 1);
    // A record being inserted at the end is not yet in the cursor.
    if (FState == dsInsert && FCurrentRecord == FActiveRecord && GetBookmarkFlag(ActiveBuffer()) == bfCurrent)
      Mode = gmCurrent;
  }
  // The record is read into the buffer just behind those in use. While there is room the ring
  // simply grows over it. In a full ring of three holding 1 2 3, reading 4 rotates the first
  // buffer to the back and leaves 2 3 4, with the buffer of 1 as the new spare. FActiveRecord
  // keeps its index and so means another record, which the caller must allow for.
  bool Result = GetRecord(FBuffers[std::size_t(FRecordCount)], Mode, true) == grOK;
  if (Result) {
    if (FRecordCount == 0)
      ActivateBuffers();
    else if (FRecordCount < FBufferCount)
      FRecordCount++;
    else
      MoveBuffer(0, FRecordCount);
    FCurrentRecord = FRecordCount - 1;
  } else {
    // After a failed read the cursor may have left the ring's records, so its known position is
    // given up.
    CursorPosChanged();
  }
  return Result;
}

bool TDataSet::GetPriorRecord() {
  if (FRecordCount > 0) SetCurrentRecord(0);
  bool Result = GetRecord(FBuffers[std::size_t(FRecordCount)], gmPrior, true) == grOK;
  if (Result) {
    if (FRecordCount == 0) {
      ActivateBuffers();
    } else {
      // The record read behind the ring is rotated to the front: 2 3 4 becomes 1 2 3, with 4 in
      // the spare buffer. If the ring had room it grows instead, and the active index goes up by
      // one to stay on the same record.
      MoveBuffer(FRecordCount, 0);
      if (FRecordCount < FBufferCount) {
        FRecordCount++;
        FActiveRecord++;
      }
    }
    FCurrentRecord = 0;
  } else {
    CursorPosChanged();
  }
  return Result;
}

Integer TDataSet::GetNextRecords() {
  Integer Result = 0;
  while (FRecordCount < FBufferCount && GetNextRecord()) Result++;
  return Result;
}

Integer TDataSet::GetPriorRecords() {
  Integer Result = 0;
  while (FRecordCount < FBufferCount && GetPriorRecord()) Result++;
  return Result;
}

void TDataSet::Resync(TResyncModes Mode) {
  // An exact request insists on the cursor's record and raises an error when it is gone. Otherwise
  // the next or else the previous record takes its place, which is how a deleted record gives way
  // to its neighbour; if there is none either, the dataset is empty.
  if (Mode.Contains(rmExact)) {
    CursorPosChanged();
    if (GetRecord(FBuffers[std::size_t(FRecordCount)], gmCurrent, true) != grOK) DatabaseError(SRecordNotFound, this);
  } else if (GetRecord(FBuffers[std::size_t(FRecordCount)], gmCurrent, false) != grOK &&
             GetRecord(FBuffers[std::size_t(FRecordCount)], gmNext, false) != grOK &&
             GetRecord(FBuffers[std::size_t(FRecordCount)], gmPrior, false) != grOK) {
    ClearBuffers();
    DataEvent(deDataSetChange, 0);
    return;
  }
  // Count is the number of records wanted above the active one: half the others when centring, 3
  // in a ring of 7, or else as many as before, so that a grid's row does not jump.
  Integer Count = Mode.Contains(rmCenter) ? (FBufferCount - 1) / 2 : FActiveRecord;
  // The record found becomes the whole ring, which then grows around it: Count records before it,
  // following ones until it is full, and more earlier ones if the data ended too soon.
  MoveBuffer(FRecordCount, 0);
  ActivateBuffers();
  try {
    while (Count > 0 && GetPriorRecord()) Count--;
    GetNextRecords();
    GetPriorRecords();
  } catch (...) {
    DataEvent(deDataSetChange, 0);
    throw;
  }
  DataEvent(deDataSetChange, 0);
}

// --- navigation

void TDataSet::First() { FillFromEnd(false); }

void TDataSet::Last() { FillFromEnd(true); }

void TDataSet::FillFromEnd(bool FromLast) {
  CheckBrowseMode();
  DoBeforeScroll();
  ClearBuffers();
  // The links hear of the new ring even when fetching failed.
  auto Finish = [&] {
    (FromLast ? FEOF : FBOF) = true;
    DataEvent(deDataSetChange, 0);
  };
  try {
    // The ring is empty here, so the first read starts from where the cursor was put: InternalLast
    // has to leave it behind the last record and InternalFirst ahead of the first.
    if (FromLast) {
      InternalLast();
      GetPriorRecord();
      GetPriorRecords();
    } else {
      InternalFirst();
      GetNextRecord();
      GetNextRecords();
    }
  } catch (...) {
    // A Last that failed on its way shows the records it reached, and is not at the end: the next
    // move asks for more again.
    if (FromLast && FRecordCount == 0) {
      try {
        // Tries once more from wherever the failed move left the cursor. A second failure is
        // swallowed, because the first exception is the one to report.
        if (GetPriorRecord()) GetPriorRecords();
      } catch (...) {
      }
      DataEvent(deDataSetChange, 0);
      throw;
    }
    Finish();
    throw;
  }
  Finish();
  DoAfterScroll();
}

Integer TDataSet::MoveBy(Integer Distance) {
  // Browsing, the check asks only the links, and a move nobody hears has none to ask.
  if (FState != dsBrowse || !MoveUnheard()) CheckBrowseMode();
  // Result counts the records really passed, with the sign of the direction, so it falls short of
  // Distance at either end: asking for 5 with 2 records left gives 2.
  Integer Result = 0;
  DoBeforeScroll();
  // A walk's step over a ring of one, the commonest move.
  const bool Step = Distance == 1 && !FEOF && FRecordCount == 1 && FBufferCount == 1 && FState == dsBrowse;
  if (!Step && !((Distance > 0 && !FEOF) || (Distance < 0 && !FBOF))) return Result;
  FBOF = false;
  FEOF = false;
  // How far the buffered records moved within the ring: a link keeps its
  // window on the same records by this much.
  Integer Shift = 0;
  try {
    if (Step) {
      // The next record comes into the spare buffer, which then takes the ring's place, as the
      // loops below do it.
      SetCurrentRecord(0);
      // The buffered record left the ring by one place, hence the shift of -1, just as when the
      // loop below scrolls a full ring. At the end of the data the old record stays, and FEOF is
      // set.
      if (GetRecord(FBuffers[1], gmNext, true) == grOK) {
        std::swap(FBuffers[0], FBuffers[1]);
        FCurrentRecord = 0;
        Shift = -1;
        Result = 1;
      } else {
        CursorPosChanged();
        FEOF = true;
      }
      Distance = 0;
    }
    while (Distance > 0) {
      if (FActiveRecord < FRecordCount - 1) {
        FActiveRecord++;
      } else {
        // Noted before the call, which may fill the last free place. A full ring rolled on under
        // an unchanged index, which counts as a shift; one with room grew, so the index has to
        // follow. In a full ring of three with index 2, two steps leave the index at 2 and Shift
        // at -2.
        bool Full = FRecordCount >= FBufferCount;
        if (!GetNextRecord()) {
          FEOF = true;
          break;
        }
        if (Full)
          Shift--;
        else
          FActiveRecord++;
      }
      Distance--;
      Result++;
    }
    while (Distance < 0) {
      if (FActiveRecord > 0) {
        FActiveRecord--;
      } else {
        bool Full = FRecordCount >= FBufferCount;
        if (!GetPriorRecord()) {
          FBOF = true;
          break;
        }
        // The buffered records moved down by one whether or not the ring was full. If it had room,
        // GetPriorRecord also raised the index to stay on the old record, so it is lowered to
        // reach the new one.
        Shift++;
        if (!Full) FActiveRecord--;
      }
      Distance++;
      Result--;
    }
  } catch (...) {
    DataEvent(deDataSetScroll, Shift);
    throw;
  }
  // Asked again: the record's fetch or calculation may have attached a listener.
  if (!MoveUnheard()) DataEvent(deDataSetScroll, Shift);
  DoAfterScroll();
  return Result;
}

void TDataSet::Refresh() {
  DoBeforeRefresh();
  CheckBrowseMode();
  // The cursor is put on the active record first, so that the refreshed ring forms around it. The
  // ring is rebuilt after a failure too, because the cursor may have moved by then.
  UpdateCursorPos();
  try {
    InternalRefresh();
  } catch (...) {
    Resync({});
    throw;
  }
  Resync({});
  DoAfterRefresh();
}

// --- editing

void TDataSet::CheckCanModify() const {
  if (!CanModify()) DatabaseError(SDataSetReadOnly, const_cast<TDataSet*>(this));
}

// Repeats the operation until it succeeds or the handler gives up. Without a handler, or if it
// leaves the action alone, the original exception goes on; daAbort ends quietly, and another
// answer tries again, with the cursor first put back on the active record. Exceptions that are not
// database errors pass straight through.
void TDataSet::CheckOperation(void (TDataSet::*Operation)(), const TDataSetErrorEvent& ErrorEvent) {
  for (;;) {
    try {
      UpdateCursorPos();
      (this->*Operation)();
      return;
    } catch (EDatabaseError& E) {
      TDataAction Action = daFail;
      if (ErrorEvent) ErrorEvent(this, E, Action);
      if (Action == daFail) throw;
      if (Action == daAbort) Abort();
    }
  }
}

void TDataSet::Edit() {
  if (FState == dsEdit || FState == dsInsert) return;
  // With no record to change, editing means making a new one.
  if (FRecordCount == 0) {
    Insert();
    return;
  }
  CheckBrowseMode();
  CheckCanModify();
  DoBeforeEdit();
  CheckOperation(&TDataSet::InternalEdit, OnEditError);
  GetCalcFields(ActiveBuffer());
  // The state changes only after the descendant has accepted the edit, so a refusal leaves the
  // dataset browsing. Zero as the event's field means that the whole record may differ.
  SetState(dsEdit);
  DataEvent(deRecordChange, 0);
  DoAfterEdit();
}

void TDataSet::InitRecord(TRecordBuffer Buffer) {
  InternalInitRecord(Buffer);
  ClearCalcFields(Buffer);
  SetBookmarkFlag(Buffer, bfInserted);
}

void TDataSet::BeginInsertAppend() {
  CheckBrowseMode();
  CheckCanModify();
  DoBeforeInsert();
  DoBeforeScroll();
}

void TDataSet::EndInsertAppend() {
  // OnNewRecord fills in default values, and SetData would refuse them outside a write state. If
  // the handler fails, the new record is dropped and the ring rebuilt from the stored ones.
  SetState(dsInsert);
  try {
    DoOnNewRecord();
  } catch (...) {
    UpdateCursorPos();
    FreeFieldBuffers();
    SetState(dsBrowse);
    Resync({});
    throw;
  }
  // Defaults set by OnNewRecord do not count as input. A new record nobody touched is therefore
  // cancelled, not posted, when the user moves away.
  FModified = false;
  DataEvent(deDataSetChange, 0);
  DoAfterInsert();
  DoAfterScroll();
}

void TDataSet::Insert() {
  BeginInsertAppend();
  // Taken before the buffers move: the new record carries the bookmark of the one it is inserted
  // before, which gives it its place.
  TBookmark OldCurrent = GetBookmark();
  // The spare buffer moves into the active place. In a full ring A B C with B active, the result
  // is A, the new record, B, and C drops into the spare place.
  MoveBuffer(FRecordCount, FActiveRecord);
  TRecordBuffer Buffer = ActiveBuffer();
  InitRecord(Buffer);
  if (FRecordCount == 0)
    SetBookmarkFlag(Buffer, bfBOF);
  else if (!OldCurrent.empty())
    SetBookmarkData(Buffer, OldCurrent.data());
  if (FRecordCount < FBufferCount) FRecordCount++;
  InternalInsert();
  EndInsertAppend();
}

void TDataSet::Append() {
  BeginInsertAppend();
  // The new record starts a fresh ring of its own. Flagged as behind the last record, it sends the
  // cursor to the end, and the records read from there fill the ring above it while the active
  // index follows the new one. FEOF stays set from the clearing.
  ClearBuffers();
  TRecordBuffer Buffer = FBuffers[0];
  InitRecord(Buffer);
  SetBookmarkFlag(Buffer, bfEOF);
  FRecordCount = 1;
  FBOF = false;
  GetPriorRecords();
  InternalInsert();
  EndInsertAppend();
}

// The base step only checks for missing values; storing the record is up to the descendant.
void TDataSet::InternalPost() { CheckRequiredFields(); }

void TDataSet::CheckRequiredFields() {
  // Read-only fields are exempt, since the user could not fill them in. The focus moves to the
  // offending control before the error is raised.
  for (TField* F : *FFields)
    if (F->Required() && !F->ReadOnly() && F->FieldKind() == fkData && F->IsNull()) {
      F->FocusControl();
      DatabaseErrorFmt(SFieldRequired, this, F->DisplayName());
    }
}

void TDataSet::Post() {
  // Controls hand over what they still hold before the record is checked and stored. Outside the
  // write states this raises an error; for a search key nothing further happens here.
  UpdateRecord();
  if (FState == dsEdit || FState == dsInsert) {
    DataEvent(deCheckBrowseMode, 0);
    DoBeforePost();
    CheckOperation(&TDataSet::InternalPost, OnPostError);
    FreeFieldBuffers();
    SetState(dsBrowse);
    // Not an exact resync: the stored record may have moved or left the view, and then a neighbour
    // becomes active.
    Resync({});
    DoAfterPost();
  }
}

void TDataSet::Cancel() {
  if (FState != dsEdit && FState != dsInsert) return;
  DataEvent(deCheckBrowseMode, 0);
  DoBeforeCancel();
  // Dropping a new record moves the cursor back to a stored one.
  bool Scrolls = FState == dsInsert;
  // Decided before the state goes back to browsing, since the second test at the end could no
  // longer tell an insertion from an edit.
  if (Scrolls) DoBeforeScroll();
  UpdateCursorPos();
  InternalCancel();
  FreeFieldBuffers();
  SetState(dsBrowse);
  Resync({});
  DoAfterCancel();
  if (Scrolls) DoAfterScroll();
}

void TDataSet::Delete() {
  CheckActive();
  if (FState == dsInsert || FState == dsSetKey) {
    Cancel();
    return;
  }
  if (FRecordCount == 0) DatabaseError(SDataSetEmpty, this);
  DataEvent(deCheckBrowseMode, 0);
  DoBeforeDelete();
  DoBeforeScroll();
  CheckOperation(&TDataSet::InternalDelete, OnDeleteError);
  FreeFieldBuffers();
  SetState(dsBrowse);
  // The deleted record can no longer be read, so the following one becomes active, or the one
  // before it at the end.
  Resync({});
  DoAfterDelete();
  DoAfterScroll();
}

void TDataSet::EndEditForBrowse() {
  switch (FState) {
    case dsEdit:
    case dsInsert:
      // Controls write their pending input first, since that may be the very change that sets
      // FModified. An edit without changes is then cancelled, which avoids storing the record for
      // nothing.
      UpdateRecord();
      if (FModified)
        Post();
      else
        Cancel();
      break;
    case dsSetKey:
      Post();
      break;
    default:
      break;
  }
}

void TDataSet::UpdateRecord() {
  if (FState != dsEdit && FState != dsInsert && FState != dsSetKey) DatabaseError(SNotEditing, this);
  DataEvent(deUpdateRecord, 0);
}

void TDataSet::ClearFields() {
  if (FState != dsEdit && FState != dsInsert && FState != dsSetKey) DatabaseError(SNotEditing, this);
  DataEvent(deCheckBrowseMode, 0);
  FreeFieldBuffers();
  InternalInitRecord(ActiveBuffer());
  if (FState != dsSetKey) GetCalcFields(ActiveBuffer());
  // The buffer was blanked as a whole, with no field reporting a change, so the flag is set by
  // hand; otherwise leaving the record would cancel the clearing.
  FModified = true;
  DataEvent(deRecordChange, 0);
}

void TDataSet::FreeFieldBuffers() {
  for (TField* F : *FFields) F->FreeBuffers();
}

TUpdateStatus TDataSet::UpdateStatus() const {
  if (FState == dsInsert) return usInserted;
  if (FState == dsEdit) return usModified;
  return usUnmodified;
}

void TDataSet::SetFields(const std::vector<Variant>& Values) {
  // Values go to fields by position, and surplus ones are ignored. An unassigned value skips its
  // field, while Null clears it.
  for (std::size_t I = 0; I < Values.size() && Integer(I) < FieldCount(); I++) {
    TField* F = FFields->Fields(Integer(I));
    if (!VarIsEmpty(Values[I]) && F->FieldKind() == fkData) F->SetAsVariant(Values[I]);
  }
}

void TDataSet::InsertRecord(const std::vector<Variant>& Values) {
  Insert();
  SetFields(Values);
  Post();
}

void TDataSet::AppendRecord(const std::vector<Variant>& Values) {
  Append();
  SetFields(Values);
  Post();
}

// --- calculated fields

void TDataSet::CalculateInCalcState(TRecordBuffer Buffer) {
  TDataSetState SaveState = FState;
  FState = dsCalcFields;
  try {
    CalculateFields(Buffer);
  } catch (...) {
    FState = SaveState;
    throw;
  }
  FState = SaveState;
}

void TDataSet::CalculateFields(TRecordBuffer Buffer) {
  // Field reads in a calculating state are meant for this record, which need not be the active
  // one. Lookup values come before OnCalcFields so that the handler can use them; an internal
  // calculation neither clears the area nor looks anything up.
  FCalcBuffer = Buffer;
  if (FState != dsInternalCalc) {
    ClearCalcFields(Buffer);
    for (TField* F : *FFields)
      if (F->FieldKind() == fkLookup) F->CalcLookupValue();
  }
  DoOnCalcFields();
}

Variant TDataSet::GetStateFieldValue(TDataSetState State, const TField* Field) const {
  if (Field->FieldKind() != fkData && Field->FieldKind() != fkInternalCalc) return Null();
  auto* Self = const_cast<TDataSet*>(this);
  // The same field read gives the old, current or new value depending on the state, so the state
  // is switched around it. The value is taken before the state goes back. Calculated and lookup
  // fields have no such versions and answer null.
  TDataSetState Save = Self->SetTempState(State);
  try {
    Variant Result = Field->AsVariant();
    Self->RestoreState(Save);
    return Result;
  } catch (...) {
    Self->RestoreState(Save);
    throw;
  }
}

void TDataSet::SetStateFieldValue(TDataSetState State, TField* Field, const Variant& Value) {
  TDataSetState Save = SetTempState(State);
  try {
    Field->SetAsVariant(Value);
  } catch (...) {
    RestoreState(Save);
    throw;
  }
  RestoreState(Save);
}

// --- bookmarks

bool TDataSet::BookmarkAvailable() const {
  return (FState == dsBrowse || FState == dsEdit || FState == dsInsert) && !IsEmpty() &&
         GetBookmarkFlag(ActiveBuffer()) == bfCurrent;
}

TBookmark TDataSet::GetBookmark() const {
  // An empty bookmark stands for no place: the dataset is empty, or the active record is a new one
  // not stored yet. GotoBookmark ignores it.
  if (!BookmarkAvailable() || FBookmarkSize <= 0) return TBookmark();
  TBookmark Result(std::size_t(FBookmarkSize), '\0');
  GetBookmarkData(ActiveBuffer(), Result.data());
  return Result;
}

void TDataSet::GotoBookmark(const TBookmark& Value) {
  if (Value.empty()) return;
  CheckBrowseMode();
  DoBeforeScroll();
  InternalGotoBookmark(Value.data());
  // Exact, so a bookmark whose record is gone raises an error instead of ending on a neighbour.
  Resync(TResyncModes{rmExact, rmCenter});
  DoAfterScroll();
}

Integer TDataSet::CompareBookmarks(const TBookmark& Bookmark1, const TBookmark& Bookmark2) const {
  // An empty bookmark sorts after a filled one, and two empty ones are equal. Filled ones are
  // compared byte by byte, and a shorter one that matches as far as it goes comes first.
  if (Bookmark1.empty() || Bookmark2.empty()) {
    if (Bookmark1.empty() && Bookmark2.empty()) return 0;
    return Bookmark1.empty() ? 1 : -1;
  }
  int C = std::memcmp(Bookmark1.data(), Bookmark2.data(), std::min(Bookmark1.size(), Bookmark2.size()));
  if (C != 0) return C < 0 ? -1 : 1;
  if (Bookmark1.size() == Bookmark2.size()) return 0;
  return Bookmark1.size() < Bookmark2.size() ? -1 : 1;
}

bool TDataSet::BookmarkValid(const TBookmark& Value) const {
  if (Value.empty() || !Active()) return false;
  auto* Self = const_cast<TDataSet*>(this);
  // Try to reach the record without disturbing the ring.
  Self->CursorPosChanged();
  bool Result;
  try {
    // The record is read into the spare buffer, so the ring stays as it was. The cursor does move,
    // which is why its known position is dropped again below and the next operation puts it back.
    Self->InternalGotoBookmark(Value.data());
    Result = Self->GetRecord(Self->TempBuffer(), gmCurrent, false) == grOK;
  } catch (EDatabaseError&) {
    Result = false;
  }
  Self->CursorPosChanged();
  return Result;
}

// --- searching

namespace {

bool ValueMatches(TField* Field, const Variant& Key, TLocateOptions Options) {
  if (VarIsNullish(Key)) return Field->IsNull();
  if (Field->IsNull()) return false;
  if (Field->DataType() == ftString || Field->DataType() == ftFixedChar || Field->DataType() == ftWideString ||
      Field->IsBlob() || Options.Contains(loPartialKey) || Options.Contains(loCaseInsensitive)) {
    String Value = Field->AsString();
    String K = VarToStr(Key);
    // Cutting the value to the key's length makes a partial match: "123" cut to two characters
    // matches the key 12. With a partial or case-blind option even numbers are compared as text in
    // this way.
    if (Options.Contains(loPartialKey)) Value = Value.substr(0, K.size());
    return Options.Contains(loCaseInsensitive) ? AnsiSameText(Value, K) : Value == K;
  }
  Variant V = Field->AsVariant();
  try {
    return VarCompareValue(V, Key) == vrEqual;
  } catch (EVariantError&) {
    return false;
  }
}

}  // namespace

// Reads from the first record onwards until the key fits, using the spare buffer and leaving the
// ring alone. On success the cursor stays on the record found, so that Locate can rebuild the ring
// there. An empty list of key fields matches the first record.
bool TDataSet::LocateRecord(const String& KeyFields, const Variant& KeyValues, TLocateOptions Options,
                            const std::function<void()>& Visit) {
  CheckBrowseMode();
  std::vector<TField*> Fields;
  GetFieldList(Fields, KeyFields);
  Integer N = Integer(Fields.size());
  TRecordBuffer Buffer = TempBuffer();
  CursorPosChanged();
  // Field reads in this state come from FCalcBuffer, so the keys are compared in the scanned
  // record, not the active one. The switch also keeps listeners from hearing of the scan.
  TDataSetState Save = SetTempState(dsCalcFields);
  TRecordBuffer SaveCalc = FCalcBuffer;
  bool Found = false;
  try {
    InternalFirst();
    for (;;) {
      // GetRecord may compute calculated fields, which resets the buffer.
      FState = dsBrowse;
      TGetResult R = GetRecord(Buffer, gmNext, true);
      FState = dsCalcFields;
      if (R != grOK) break;
      FCalcBuffer = Buffer;
      Found = true;
      for (Integer I = 0; I < N && Found; I++)
        Found = ValueMatches(Fields[std::size_t(I)], KeyValueAt(KeyValues, I, N), Options);
      if (Found) {
        // Called while the fields still show the record found; Lookup copies its results out here,
        // because afterwards they show the active record again.
        if (Visit) Visit();
        break;
      }
    }
  } catch (...) {
    FCalcBuffer = SaveCalc;
    RestoreState(Save);
    CursorPosChanged();
    throw;
  }
  FCalcBuffer = SaveCalc;
  RestoreState(Save);
  if (!Found) CursorPosChanged();
  return Found;
}

bool TDataSet::Locate(const String& KeyFields, const Variant& KeyValues, TLocateOptions Options) {
  CheckActive();
  DoBeforeScroll();
  bool Result = LocateRecord(KeyFields, KeyValues, Options, nullptr);
  // A search that finds nothing leaves the ring and the active record alone, and OnAfterScroll
  // does not fire.
  if (Result) {
    // The cursor is on the record found; rebuild the ring around it.
    Resync(TResyncModes{rmExact, rmCenter});
    DoAfterScroll();
  }
  return Result;
}

Variant TDataSet::Lookup(const String& KeyFields, const Variant& KeyValues, const String& ResultFields) {
  CheckActive();
  Variant Result = Null();
  LocateRecord(KeyFields, KeyValues, {}, [&] { Result = FieldValues(ResultFields); });
  // The ring still shows the old position; the cursor follows it again.
  CursorPosChanged();
  return Result;
}

// In this state events do not reach the data sources, so a long run through the records is not
// slowed by controls. Zero or less ends it.
void TDataSet::SetBlockReadSize(Integer Value) {
  if (Value > 0) {
    CheckActive();
    SetState(dsBlockRead);
  } else if (FState == dsBlockRead) {
    SetState(dsBrowse);
    // The links saw nothing while the block was read.
    DataEvent(deDataSetChange, 0);
  }
  FBlockReadSize = Value;
}

// --- filtering

void TDataSet::SetFilterText(const String& Value) {
  if (Active() && FFiltered) CheckBrowseMode();
  FFilterText = Value;
}

void TDataSet::SetFiltered(bool Value) {
  // A pending edit is finished before the filter changes, because its record may no longer fit.
  // The base class merely keeps the setting; applying it to the records is the descendant's work.
  if (Active()) CheckBrowseMode();
  FFiltered = Value;
}

void TDataSet::SetFilterOptions(TFilterOptions Value) {
  if (Active()) CheckBrowseMode();
  FFilterOptions = Value;
}

// --- data sources

bool TDataSet::IsLinkedTo(TDataSource* DataSource) const {
  // A chain of detail datasets must not lead back to this one.
  while (DataSource != nullptr) {
    TDataSet* DS = DataSource->DataSet();
    if (DS == nullptr) break;
    if (DS == this) return true;
    DataSource = DS->DataSource();
  }
  return false;
}

void TDataSet::AddDataSource(TDataSource* DataSource) {
  FDataSources.push_back(DataSource);
  DataSource->FDataSet = this;
  // The ring gets its size before the state event, so links that become active through it place
  // their windows in a ring that is already large enough.
  UpdateBufferCount();
  DataSource->DataEvent(deUpdateState, 0);
}

void TDataSet::RemoveDataSource(TDataSource* DataSource) {
  // With its dataset gone the source becomes inactive on the event, and so do its links. The ring
  // is measured last, when they no longer count.
  DataSource->FDataSet = nullptr;
  FDataSources.erase(std::remove(FDataSources.begin(), FDataSources.end(), DataSource), FDataSources.end());
  DataSource->DataEvent(deUpdateState, 0);
  UpdateBufferCount();
}

// A field's Notification clears only its lookup dataset, which it asks FreeNotification of: the
// hundreds of fields of a wide dataset need not hear of each other coming and going.
[[maybe_unused]] static const bool QuietFields = (TComponent::DeclareQuietNotification(TField::StaticClass()), true);

void TField::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FLookupDataSet) FLookupDataSet = nullptr;
}

// ---------------------------------------------------------------------------
// TDataSource

TDataSource::TDataSource(TComponent* AOwner) : TComponent(AOwner) {}

TDataSource::~TDataSource() {
  // Removed first, so that the state change caused by detaching does not call a handler from a
  // source being destroyed. The links are detached afterwards and simply find themselves without a
  // source.
  OnStateChange = nullptr;
  SetDataSet(nullptr);
  while (!FDataLinks.empty()) RemoveDataLink(FDataLinks.back());
}

void TDataSource::SetDataSet(TDataSet* Value) {
  if (Value == FDataSet) return;
  // Checked before the old dataset is let go, so a refused link changes nothing.
  if (Value != nullptr && Value->IsLinkedTo(this)) DatabaseError(SCircularDataLink, this);
  if (FDataSet != nullptr) {
    FDataSet->RemoveFreeNotification(this);
    FDataSet->RemoveDataSource(this);
  }
  if (Value != nullptr) {
    Value->FreeNotification(this);
    Value->AddDataSource(this);
  }
}

void TDataSource::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FDataSet) SetDataSet(nullptr);
}

// A disabled source passes for inactive, and its links go blank although the dataset stays open.
void TDataSource::SetEnabled(bool Value) {
  FEnabled = Value;
  UpdateState();
}

void TDataSource::Edit() {
  // Links start an edit through here, so switching AutoEdit off means that typing in a control
  // does not begin one; the program has to call the dataset itself.
  if (FAutoEdit && FState == dsBrowse && FDataSet != nullptr) FDataSet->Edit();
}

bool TDataSource::IsLinkedTo(TDataSet* DataSet) const {
  for (TDataLink* L : FDataLinks) {
    TDataSet* Detail = L->GetDetailDataSet();
    if (Detail == nullptr) continue;
    if (Detail == DataSet) return true;
  }
  return false;
}

void TDataSource::AddDataLink(TDataLink* DataLink) {
  FDataLinks.push_back(DataLink);
  DataLink->FDataSource = this;
  // The ring grows first where needed, and only then may the link become active and place its
  // window.
  if (FDataSet != nullptr) FDataSet->UpdateBufferCount();
  DataLink->UpdateState();
}

void TDataSource::RemoveDataLink(TDataLink* DataLink) {
  DataLink->FDataSource = nullptr;
  FDataLinks.erase(std::remove(FDataLinks.begin(), FDataLinks.end(), DataLink), FDataLinks.end());
  DataLink->UpdateState();
  if (FDataSet != nullptr) FDataSet->UpdateBufferCount();
}

void TDataSource::SetState(TDataSetState Value) {
  if (FState == Value) return;
  TDataSetState Prior = FState;
  FState = Value;
  // Links learn of the new state before the program's handlers do. Coming out of the inactive
  // state also counts as new data, so OnDataChange fires then as well.
  NotifyDataLinks(deUpdateState, 0);
  if (!ComponentState().Contains(csDestroying)) {
    if (OnStateChange) OnStateChange(this);
    if (Prior == dsInactive && OnDataChange) OnDataChange(this, nullptr);
  }
}

void TDataSource::UpdateState() {
  if (FEnabled && FDataSet != nullptr)
    SetState(FDataSet->State());
  else
    SetState(dsInactive);
}

void TDataSource::NotifyDataLinks(TDataEvent Event, NativeInt Info) {
  if (FDataLinks.empty()) return;
  // Single-record links first, so that a grid sees the edits of the controls
  // beside it; a handler may remove links, hence the copies and checks.
  TSnapshot<TDataLink> Links(FDataLinks);
  auto Alive = [this](TDataLink* L) { return std::find(FDataLinks.begin(), FDataLinks.end(), L) != FDataLinks.end(); };
  for (TDataLink* L : Links)
    if (Alive(L) && L->FBufferCount == 1) L->DataEvent(Event, Info);
  for (TDataLink* L : Links)
    if (Alive(L) && L->FBufferCount > 1) L->DataEvent(Event, Info);
}

void TDataSource::DataEventInFull(TDataEvent Event, NativeInt Info) {
  // A state event is not passed on as it came: the source works out its own state, and links hear
  // of it only if that differs. While inactive, a source drops the other events.
  if (Event == deUpdateState) {
    UpdateState();
    return;
  }
  if (FState == dsInactive) return;
  if (!FDataLinks.empty()) NotifyDataLinks(Event, Info);
  switch (Event) {
    case deFieldChange:
      if (OnDataChange) OnDataChange(this, reinterpret_cast<TField*>(Info));
      break;
    case deRecordChange:
    case deDataSetChange:
    case deDataSetScroll:
    case deLayoutChange:
      if (OnDataChange) OnDataChange(this, nullptr);
      break;
    case deUpdateRecord:
      if (OnUpdateData) OnUpdateData(this);
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------------------
// TDataLink

TDataLink::TDataLink() = default;

TDataLink::~TDataLink() {
  // Cleared first, so that detaching finds no change of state and does not call ActiveChanged or
  // EditingChanged on a link whose descendant part is already gone. The fixed mark is lifted
  // because SetDataSource would otherwise raise an error.
  FActive = false;
  FEditing = false;
  FDataSourceFixed = false;
  SetDataSource(nullptr);
}

void TDataLink::SetDataSource(TDataSource* Value) {
  if (Value == FDataSource) return;
  if (FDataSourceFixed) DatabaseError(SDataSourceChange, Value);
  if (FDataSource != nullptr) FDataSource->RemoveDataLink(this);
  if (Value != nullptr) Value->AddDataLink(this);
}

void TDataLink::SetReadOnly(bool Value) {
  if (FReadOnly != Value) {
    FReadOnly = Value;
    UpdateState();
  }
}

void TDataLink::SetBufferCount(Integer Value) {
  if (Value < 1) Value = 1;
  if (FBufferCount == Value) return;
  FBufferCount = Value;
  if (FActive) {
    // The window is fitted twice: first with its new size to the ring as it is, since resizing the
    // ring shifts the windows of active links, then to the ring that results.
    UpdateRange();
    DataSet()->UpdateBufferCount();
    UpdateRange();
  }
}

// The position inside this link's window: with the ring's active record at 7 and the window
// starting at 5, the answer is 2.
Integer TDataLink::ActiveRecord() const {
  if (!FActive || FDataSourceFixed) return 0;
  TDataSet* DS = DataSet();
  if (DS->State() == dsSetKey) return 0;
  return DS->FActiveRecord - FFirstRecord;
}

// Writes the dataset's own index, which lets a grid read another of its rows through the same
// fields. Neither the cursor moves nor an event is sent, so the caller must put the former value
// back.
void TDataLink::SetActiveRecord(Integer Value) {
  if (FActive) DataSet()->FActiveRecord = Value + FFirstRecord;
}

Integer TDataLink::RecordCount() const {
  if (!FActive) return 0;
  if (FDataSourceFixed) return 1;
  // Records from the window's start to the ring's end, held to the window's size: 10 records with
  // the window at 6 leave 4, so a window of 3 answers 3.
  Integer Result = DataSet()->FRecordCount - FFirstRecord;
  if (Result > FBufferCount) Result = FBufferCount;
  return Result < 0 ? 0 : Result;
}

bool TDataLink::Bof() const { return FActive && DataSet()->Bof(); }

bool TDataLink::Eof() const { return FActive && DataSet()->Eof(); }

bool TDataLink::Edit() {
  // The result comes back through events: the dataset's new state reaches the source, then this
  // link's UpdateState sets FEditing. It stays false if the dataset or source did not go into an
  // editing state.
  if (!FReadOnly && FDataSource != nullptr) FDataSource->Edit();
  return FEditing;
}

void TDataLink::UpdateRecord() {
  // While a control writes its value, the change it causes comes back as an event. The flag keeps
  // that echo from reloading the control in the middle of it.
  FUpdating = true;
  try {
    UpdateData();
  } catch (...) {
    FUpdating = false;
    throw;
  }
  FUpdating = false;
}

bool TDataLink::ExecuteAction(TBasicAction*) { return false; }

bool TDataLink::UpdateAction(TBasicAction*) { return false; }

void TDataLink::UpdateRange() {
  TDataSet* DS = DataSet();
  // The window must contain the active record and stay inside the ring. With a window of 5, a ring
  // of 10 and active record 7, it may start at 3 to 5, so a start of 0 becomes 3.
  Integer Min = DS->FActiveRecord - FBufferCount + 1;
  if (Min < 0) Min = 0;
  Integer Max = DS->FBufferCount - FBufferCount;
  if (Max < 0) Max = 0;
  if (Max > DS->FActiveRecord) Max = DS->FActiveRecord;
  if (FFirstRecord < Min) FFirstRecord = Min;
  if (FFirstRecord > Max) FFirstRecord = Max;
}

void TDataLink::SetActive(bool Value) {
  if (FActive == Value) return;
  FActive = Value;
  if (Value)
    UpdateRange();
  else
    FFirstRecord = 0;
  ActiveChanged();
}

void TDataLink::SetEditing(bool Value) {
  if (FEditing == Value) return;
  FEditing = Value;
  EditingChanged();
}

void TDataLink::UpdateState() {
  SetActive(FDataSource != nullptr && FDataSource->State() != dsInactive);
  // Read again after SetActive, whose handlers may have changed the state or detached the link.
  TDataSetState S = FDataSource != nullptr ? FDataSource->State() : dsInactive;
  SetEditing((S == dsEdit || S == dsInsert || S == dsSetKey) && !FReadOnly);
}

void TDataLink::DataEvent(TDataEvent Event, NativeInt Info) {
  if (Event == deUpdateState) {
    UpdateState();
    return;
  }
  if (!FActive) return;
  switch (Event) {
    case deFieldChange:
    case deRecordChange:
      if (!FUpdating) RecordChanged(reinterpret_cast<TField*>(Info));
      break;
    case deDataSetChange:
    case deDataSetScroll:
    case deLayoutChange: {
      Integer Count = 0;
      if (FDataSource->State() != dsSetKey) {
        TDataSet* DS = DataSet();
        Integer Active = DS->FActiveRecord;
        // Info: how far the ring moved the records; the window follows them
        // and then moves just enough to hold the active record.
        Integer First = FFirstRecord + Integer(Info);
        Integer Last = First + FBufferCount - 1;
        // Example: a full ring of 5 scrolls on by one, so Info is -1 and the active index stays 4.
        // A window of 5 at 0 would now start at -1 and end at 3; Count becomes 1, the start is 0
        // again, and the control is told to scroll by one row.
        if (Active > Last)
          Count = Active - Last;
        else if (Active < First)
          Count = Active - First;
        FFirstRecord = First + Count;
      }
      switch (Event) {
        case deDataSetChange:
          DataSetChanged();
          break;
        case deDataSetScroll:
          DataSetScrolled(Count);
          break;
        default:
          LayoutChanged();
          break;
      }
      break;
    }
    case deUpdateRecord:
      UpdateRecord();
      break;
    case deCheckBrowseMode:
      CheckBrowseMode();
      break;
    case deFocusControl:
      FocusControl(*reinterpret_cast<TField**>(Info));
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------------------
// TFieldDataLink

void TFieldDataLink::SetFieldName(const String& Value) {
  if (FFieldName != Value) {
    FFieldName = Value;
    UpdateField();
  }
}

bool TFieldDataLink::CanModify() const { return !ReadOnly() && FField != nullptr && FField->CanModify(); }

bool TFieldDataLink::Edit() {
  if (CanModify()) TDataLink::Edit();
  return FEditing;
}

void TFieldDataLink::UpdateField() {
  if (Active() && !FFieldName.empty()) {
    // Forgetting the old field first makes SetField see a change and refresh the control even if
    // the same field is found again. It also leaves no stale pointer behind when the name is
    // unknown and the search raises an error.
    FField = nullptr;
    SetField(DataSet()->FieldByName(FFieldName));
  } else {
    SetField(nullptr);
  }
}

void TFieldDataLink::SetField(TField* Value) {
  if (FField != Value) {
    FField = Value;
    EditingChanged();
    RecordChanged(nullptr);
  }
}

void TFieldDataLink::SetEditing(bool Value) {
  if (FEditing != Value) {
    FEditing = Value;
    FModified = false;
    if (OnEditingChange) OnEditingChange(this);
  }
}

void TFieldDataLink::ActiveChanged() {
  UpdateField();
  if (OnActiveChange) OnActiveChange(this);
}

// Two conditions meet here: the dataset must be in an editing state and this field must itself
// allow changes, so a control on a read-only field stays locked during an edit.
void TFieldDataLink::EditingChanged() { SetEditing(TDataLink::Editing() && CanModify()); }

void TFieldDataLink::FocusControl(TField*& Field) {
  if (Field != nullptr && Field == FField && FControl != nullptr && FocusDataControl && FocusDataControl(FControl))
    Field = nullptr;
}

// The dataset's fields may have been replaced or renamed, so the field is looked up again by name.
void TFieldDataLink::LayoutChanged() { UpdateField(); }

void TFieldDataLink::RecordChanged(TField* Field) {
  // No field means the whole record changed. The control has just reloaded its value, so there is
  // nothing of its own left to write back.
  if (Field == nullptr || Field == FField) {
    if (OnDataChange) OnDataChange(this);
    FModified = false;
  }
}

void TFieldDataLink::UpdateData() {
  // Only a control the user has touched writes its value. Otherwise the mere request to update
  // would overwrite the field with its formatted text.
  if (FModified) {
    if (FField != nullptr && OnUpdateData) OnUpdateData(this);
    FModified = false;
  }
}

// ---------------------------------------------------------------------------
// TMasterDataLink

TMasterDataLink::TMasterDataLink(TDataSet* DataSet) : FDataSet(DataSet) {}

void TMasterDataLink::SetFieldNames(const String& Value) {
  if (FFieldNames != Value) {
    FFieldNames = Value;
    ActiveChanged();
  }
}

void TMasterDataLink::ActiveChanged() {
  // Two datasets are involved: FDataSet is the detail that owns this link, DataSet() the master
  // reached through the data source. The detail is told to follow, or to stop following, only
  // while it is open and not being destroyed.
  FFields.clear();
  if (Active()) {
    try {
      DataSet()->GetFieldList(FFields, FFieldNames);
    } catch (...) {
      // An unknown name may leave part of the list filled, and the detail must not follow half of
      // its key.
      FFields.clear();
      throw;
    }
  }
  if (FDataSet->Active() && !FDataSet->ComponentState().Contains(csDestroying)) {
    if (Active() && !FFields.empty()) {
      if (OnMasterChange) OnMasterChange(this);
    } else if (OnMasterDisable) {
      OnMasterDisable(this);
    }
  }
}

void TMasterDataLink::CheckBrowseMode() {
  // Before the master leaves its record, a pending edit in the detail is finished while it still
  // belongs to that record.
  if (FDataSet->Active()) FDataSet->CheckBrowseMode();
}

void TMasterDataLink::RecordChanged(TField* Field) {
  // The detail is fetched again only when the whole master record or one of the linking fields
  // changed; edits of other master fields do not concern it.
  if (DataSource()->State() != dsSetKey && FDataSet->Active() && !FFields.empty() &&
      (Field == nullptr || std::find(FFields.begin(), FFields.end(), Field) != FFields.end()) && OnMasterChange)
    OnMasterChange(this);
}

// ---------------------------------------------------------------------------
// TBlobStream

TBlobStream::TBlobStream(TBlobField* Field, TBlobStreamMode Mode, String Data,
                         std::function<void(const String&)> Store)
    : FField(Field), FMode(Mode), FData(std::move(Data)), FStore(std::move(Store)) {
  if (Mode != bmRead) {
    TDataSet* DS = Field->DataSet();
    if (DS->State() != dsEdit && DS->State() != dsInsert && DS->State() != dsNewValue && DS->State() != dsSetKey)
      DatabaseError(SNotEditing, DS);
  }
  // Writing starts from nothing and counts as a change at once, so a stream closed without a
  // single write stores an empty value. The mode for reading and writing keeps the data it was
  // given.
  if (Mode == bmWrite) {
    FData.clear();
    FModified = true;
  }
}

TBlobStream::~TBlobStream() {
  // The value is handed over when the stream goes, in one piece and not at each write. The field
  // is marked before the event, so that listeners who ask it find the new content.
  if (!FModified) return;
  try {
    if (FStore) FStore(FData);
    FField->SetModified(true);
    FField->DataSet()->DataEvent(deFieldChange, reinterpret_cast<NativeInt>(FField));
  } catch (...) {
    // A destructor must not throw; the value stays as it was.
  }
}

Integer TBlobStream::Read(void* Buffer, Integer Count) {
  // Zero at the end of the data is what ends a reading loop such as ReadAll. The remaining length
  // is worked out in 64 bits, then cut to Count.
  if (Count <= 0 || FPosition >= Int64(FData.size())) return 0;
  Integer N = Integer(std::min<Int64>(Count, Int64(FData.size()) - FPosition));
  std::memcpy(Buffer, FData.data() + FPosition, std::size_t(N));
  FPosition += N;
  return N;
}

Integer TBlobStream::Write(const void* Buffer, Integer Count) {
  if (FMode == bmRead || Count <= 0) return 0;
  // A position beyond the end is allowed: with 3 bytes stored and the position at 5, writing 2
  // makes 7, and the gap is filled with zeros. On a stream opened for reading the result is 0 and
  // nothing changes.
  if (FPosition + Count > Int64(FData.size())) FData.resize(std::size_t(FPosition + Count));
  std::memcpy(FData.data() + FPosition, Buffer, std::size_t(Count));
  FPosition += Count;
  FModified = true;
  return Count;
}

Int64 TBlobStream::Seek(Int64 Offset, TSeekOrigin Origin) {
  switch (Origin) {
    case soBeginning:
      FPosition = Offset;
      break;
    case soCurrent:
      FPosition += Offset;
      break;
    case soEnd:
      FPosition = Int64(FData.size()) + Offset;
      break;
  }
  // A position before the start becomes the start, while one past the end is kept: reads there
  // give nothing and a write extends the data.
  if (FPosition < 0) FPosition = 0;
  return FPosition;
}

// ---------------------------------------------------------------------------
// Provider support

String TParam::AsString() const { return VarIsArray(Value) ? VarArrayToBytes(Value) : VarToStr(Value); }

// No check is made for a name already in use; FindParam then answers with the first of them.
TParam* TParams::CreateParam(TFieldType DataType, const String& Name, TParamType ParamType) {
  auto* Param = AddItem<TParam>();
  Param->Name = Name;
  Param->DataType = DataType;
  Param->ParamType = ParamType;
  return Param;
}

TParam* TParams::FindParam(const String& Name) const {
  for (Integer I = 0; I < Count(); I++)
    if (AnsiSameText(Items(I)->Name, Name)) return Items(I);
  return nullptr;
}

TParam* TParams::ParamByName(const String& Name) const {
  TParam* Param = FindParam(Name);
  if (Param == nullptr) DatabaseErrorFmt(SParameterNotFound, nullptr, Name);
  return Param;
}

TIndexDef* TIndexDefs::Add(const String& Name, const String& Fields, TIndexOptions Options) {
  auto* Def = AddItem<TIndexDef>();
  Def->Name = Name;
  Def->Fields = Fields;
  Def->Options = Options;
  return Def;
}

void TDataSet::PSExecute() { DatabaseError(SProviderExecuteNotSupported, this); }

Integer TDataSet::PSExecuteStatement(const String& SQL, TParams* Params, TDataSet** ResultSet) {
  (void)SQL, (void)Params, (void)ResultSet;
  DatabaseError(SProviderExecuteNotSupported, this);
}

String TDataSet::PSGetKeyFields() {
  // Joined with semicolons, as in "Id;Line", the form GetFieldList takes apart again. Without key
  // fields the result is empty.
  String Result;
  for (TField* F : *FFields)
    if (F->ProviderFlags().Contains(pfInKey)) Result += (Result.empty() ? "" : ";") + F->FieldName();
  return Result;
}

std::unique_ptr<TIndexDefs> TDataSet::PSGetIndexDefs(TIndexOptions IndexTypes) {
  (void)IndexTypes;
  return nullptr;
}

// ---------------------------------------------------------------------------
// Class descriptions and published properties

IMPLEMENT_CLASS(TFieldDef, P) {}
IMPLEMENT_CLASS(TFieldDefs, P) {}
IMPLEMENT_CLASS(TField, P) {
  P.Prop("Alignment", &TField::Alignment, &TField::SetAlignment);
  // Saved only when it differs from the field name, since SetDisplayLabel keeps an equal one as
  // empty.
  P.Prop("DisplayLabel", &TField::DisplayLabel, &TField::SetDisplayLabel)
      .Stored([](TField* F) { return !F->FDisplayLabel.empty(); });
  // A negative width means that none was set, and nothing is saved for it.
  P.Prop("DisplayWidth", &TField::DisplayWidth, &TField::SetDisplayWidth)
      .Stored([](TField* F) { return F->FDisplayWidth >= 0; });
  P.Prop("FieldKind", &TField::FieldKind, &TField::SetFieldKind).Default(fkData);
  P.Prop("FieldName", &TField::FieldName, &TField::SetFieldName);
  P.Prop("ProviderFlags", &TField::ProviderFlags, &TField::SetProviderFlags)
      .Default(TProviderFlags{pfInUpdate, pfInWhere});
  P.Prop("ReadOnly", &TField::ReadOnly, &TField::SetReadOnly).Default(false);
  P.Prop("Required", &TField::Required, &TField::SetRequired).Default(false);
  P.Prop("Visible", &TField::Visible, &TField::SetVisible).Default(true);
  P.Prop("OnChange", &TField::OnChange);
  P.Prop("OnGetText", &TField::OnGetText);
  P.Prop("OnSetText", &TField::OnSetText);
  P.Prop("OnValidate", &TField::OnValidate);
}
IMPLEMENT_CLASS(TStringField, P) { P.Prop("Size", &TStringField::Size, &TStringField::SetSize); }
IMPLEMENT_CLASS(TNumericField, P) {
  P.Prop("DisplayFormat", &TNumericField::DisplayFormat, &TNumericField::SetDisplayFormat);
  P.Prop("EditFormat", &TNumericField::EditFormat, &TNumericField::SetEditFormat);
}
IMPLEMENT_CLASS(TIntegerField, P) {
  P.Prop("MaxValue", &TIntegerField::MaxValue, &TIntegerField::SetMaxValue).Default(0);
  P.Prop("MinValue", &TIntegerField::MinValue, &TIntegerField::SetMinValue).Default(0);
}
IMPLEMENT_CLASS(TSmallintField, P) {}
IMPLEMENT_CLASS(TWordField, P) {}
IMPLEMENT_CLASS(TAutoIncField, P) {}
IMPLEMENT_CLASS(TLargeintField, P) {}
IMPLEMENT_CLASS(TFloatField, P) {
  P.Prop("Currency", &TFloatField::IsCurrency, &TFloatField::SetCurrency);
  P.Prop("MaxValue", &TFloatField::MaxValue, &TFloatField::SetMaxValue);
  P.Prop("MinValue", &TFloatField::MinValue, &TFloatField::SetMinValue);
  P.Prop("Precision", &TFloatField::Precision, &TFloatField::SetPrecision);
}
IMPLEMENT_CLASS(TCurrencyField, P) {}
IMPLEMENT_CLASS(TBCDField, P) {
  P.Prop("Precision", &TBCDField::Precision, &TBCDField::SetPrecision);
  P.Prop("Size", &TBCDField::Size, &TBCDField::SetSize);
}
IMPLEMENT_CLASS(TBooleanField, P) {
  P.Prop("DisplayValues", &TBooleanField::DisplayValues, &TBooleanField::SetDisplayValues);
}
IMPLEMENT_CLASS(TDateTimeField, P) {
  P.Prop("DisplayFormat", &TDateTimeField::DisplayFormat, &TDateTimeField::SetDisplayFormat);
}
IMPLEMENT_CLASS(TDateField, P) {}
IMPLEMENT_CLASS(TTimeField, P) {}
IMPLEMENT_CLASS(TBinaryField, P) {}
IMPLEMENT_CLASS(TBytesField, P) { P.Prop("Size", &TBytesField::Size, &TBytesField::SetSize); }
IMPLEMENT_CLASS(TVarBytesField, P) { P.Prop("Size", &TVarBytesField::Size, &TVarBytesField::SetSize); }
IMPLEMENT_CLASS(TBlobField, P) { P.Prop("Size", &TBlobField::Size, &TBlobField::SetSize); }
IMPLEMENT_CLASS(TMemoField, P) {}
IMPLEMENT_CLASS(TGraphicField, P) {}
IMPLEMENT_CLASS(TFields, P) {}
IMPLEMENT_CLASS(TDataSet, P) {}
IMPLEMENT_CLASS(TDataSource, P) {
  P.Prop("AutoEdit", &TDataSource::AutoEdit, &TDataSource::SetAutoEdit);
  // Loading goes through SetDataSet as well, so the test for circular links and the attaching
  // happen there too.
  P.Prop("DataSet", &TDataSource::DataSet, &TDataSource::SetDataSet);
  P.Prop("Enabled", &TDataSource::Enabled, &TDataSource::SetEnabled);
  P.Prop("OnStateChange", &TDataSource::OnStateChange);
  P.Prop("OnDataChange", &TDataSource::OnDataChange);
  P.Prop("OnUpdateData", &TDataSource::OnUpdateData);
}
IMPLEMENT_CLASS(TDataLink, P) {}
IMPLEMENT_CLASS(TFieldDataLink, P) {}
IMPLEMENT_CLASS(TMasterDataLink, P) {}
IMPLEMENT_CLASS(TBlobStream, P) {}
IMPLEMENT_CLASS(TParam, P) {}
IMPLEMENT_CLASS(TParams, P) {}
IMPLEMENT_CLASS(TIndexDef, P) {}
IMPLEMENT_CLASS(TIndexDefs, P) {}
