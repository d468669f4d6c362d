// Datasets, fields, data sources and data links: the contract between a
// data-access component (a TDataSet descendant) and everything that shows or
// edits its records.
//
// A descendant serves records through the protected virtuals (InternalOpen,
// GetRecord, GetFieldData, ...); TDataSet keeps a ring of record buffers that
// the links read, runs the state machine (browse, edit, insert, ...) and sends
// data events through every TDataSource to its TDataLinks.
#pragma once

#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "platform/Classes.h"
#include "platform/SysUtils.h"
#include "platform/Variants.h"

class TDataSet;
class TField;
class TFields;
class TFieldDef;
class TFieldDefs;
class TDataSource;
class TDataLink;
class TBlobField;
class TBasicAction;

VELTRANE_EXCEPTION(EDatabaseError, Exception);

// Raises EDatabaseError; the message is prefixed with the component's name
// ("Name: message") when it has one.
[[noreturn]] void DatabaseError(const String& Message, TComponent* Component = nullptr);
template <class... A>
[[noreturn]] void DatabaseErrorFmt(const String& Fmt, TComponent* Component, const A&... Args) {
  DatabaseError(Format(Fmt, Args...), Component);
}

enum TDataSetState {
  dsInactive,
  dsBrowse,
  dsEdit,
  dsInsert,
  dsSetKey,
  dsCalcFields,
  dsFilter,
  dsNewValue,
  dsOldValue,
  dsCurValue,
  dsBlockRead,
  dsInternalCalc,
  dsOpening
};

enum TDataEvent {
  deFieldChange,
  deRecordChange,
  deDataSetChange,
  deDataSetScroll,
  deLayoutChange,
  deUpdateRecord,
  deUpdateState,
  deCheckBrowseMode,
  dePropertyChange,
  deFieldListChange,
  deFocusControl,
  deParentScroll,
  deConnectChange,
  deReconcileError,
  deDisabledStateChange
};

enum TUpdateStatus { usUnmodified, usModified, usInserted, usDeleted };

VELTRANE_ENUM(TFieldKind, fkData, fkCalculated, fkLookup, fkInternalCalc, fkAggregate);

enum TFieldType {
  ftUnknown,
  ftString,
  ftSmallint,
  ftInteger,
  ftWord,
  ftBoolean,
  ftFloat,
  ftCurrency,
  ftBCD,
  ftDate,
  ftTime,
  ftDateTime,
  ftBytes,
  ftVarBytes,
  ftAutoInc,
  ftBlob,
  ftMemo,
  ftGraphic,
  ftFmtMemo,
  ftParadoxOle,
  ftDBaseOle,
  ftTypedBinary,
  ftCursor,
  ftFixedChar,
  ftWideString,
  ftLargeint,
  ftADT,
  ftArray,
  ftReference,
  ftDataSet,
  ftOraBlob,
  ftOraClob,
  ftVariant,
  ftInterface,
  ftIDispatch,
  ftGuid
};
constexpr int FieldTypeCount = ftGuid + 1;
// "String", "Integer", ... indexed by TFieldType.
extern const char* const FieldTypeNames[FieldTypeCount];

enum TGetMode { gmCurrent, gmNext, gmPrior };
enum TGetResult { grOK, grBOF, grEOF, grError };
enum TBookmarkFlag { bfCurrent, bfBOF, bfEOF, bfInserted };
enum TDataAction { daFail, daAbort, daRetry };
enum TBlobStreamMode { bmRead, bmWrite, bmReadWrite };

enum TResyncMode { rmExact, rmCenter };
using TResyncModes = TSet<TResyncMode>;

enum TLocateOption { loCaseInsensitive, loPartialKey };
using TLocateOptions = TSet<TLocateOption>;
inline TLocateOptions operator|(TLocateOption A, TLocateOption B) { return TLocateOptions{A, B}; }

VELTRANE_ENUM(TFilterOption, foCaseInsensitive, foNoPartialCompare);
using TFilterOptions = TSet<TFilterOption>;
inline TFilterOptions operator|(TFilterOption A, TFilterOption B) { return TFilterOptions{A, B}; }

enum TFieldAttribute { faHiddenCol, faReadonly, faRequired, faLink, faUnNamed, faFixed };
using TFieldAttributes = TSet<TFieldAttribute>;
VELTRANE_ENUM(TProviderFlag, pfInUpdate, pfInWhere, pfInKey, pfHidden);
using TProviderFlags = TSet<TProviderFlag>;

// A record buffer: raw memory whose layout belongs to the dataset class.
using TRecordBuffer = char*;

// A bookmark is the dataset's bookmark data as bytes: comparable, copyable,
// empty when there is none.
using TBookmark = String;
using TBookmarkStr = String;

// Native value formats of GetFieldData/SetFieldData for date and time fields:
// ftDate holds a 32-bit day number (0001-01-01 is day 1), ftTime 32-bit
// milliseconds since midnight, ftDateTime a double of milliseconds since
// 0001-01-01 00:00.
double DateTimeToNativeMSecs(TDateTime Value);
TDateTime NativeMSecsToDateTime(double MSecs);
Integer DateTimeToNativeDate(TDateTime Value);
TDateTime NativeDateToDateTime(Integer Days);
Integer DateTimeToNativeTime(TDateTime Value);
TDateTime NativeTimeToDateTime(Integer MSecs);

// Events
using TDataSetNotifyEvent = TMethodEvent<void(TDataSet* DataSet)>;
using TDataSetErrorEvent = TMethodEvent<void(TDataSet* DataSet, EDatabaseError& E, TDataAction& Action)>;
using TFilterRecordEvent = TMethodEvent<void(TDataSet* DataSet, bool& Accept)>;
using TFieldNotifyEvent = TMethodEvent<void(TField* Sender)>;
using TFieldGetTextEvent = TMethodEvent<void(TField* Sender, String& Text, bool DisplayText)>;
using TFieldSetTextEvent = TMethodEvent<void(TField* Sender, const String& Text)>;
using TDataChangeEvent = TMethodEvent<void(TObject* Sender, TField* Field)>;
using TDBNotifyEvent = TMethodEvent<void(TObject* Sender)>;

// ---------------------------------------------------------------------------
// Field definitions

class TFieldDef : public TCollectionItem {
  DECLARE_CLASS(TFieldDef, TCollectionItem)
  explicit TFieldDef(TCollection* Collection);
  ~TFieldDef() override;

  const String& Name() const { return FName; }
  void SetName(const String& Value);
  TFieldType DataType() const { return FDataType; }
  void SetDataType(TFieldType Value) { FDataType = Value; }
  Integer Size() const { return FSize; }
  void SetSize(Integer Value) { FSize = Value; }
  Integer Precision() const { return FPrecision; }
  void SetPrecision(Integer Value) { FPrecision = Value; }
  bool Required() const { return FAttributes.Contains(faRequired); }
  void SetRequired(bool Value);
  TFieldAttributes Attributes() const { return FAttributes; }
  void SetAttributes(TFieldAttributes Value) { FAttributes = Value; }
  // 1-based position among the definitions, or the number the dataset gave.
  Integer FieldNo() const;
  void SetFieldNo(Integer Value) { FFieldNo = Value; }
  bool InternalCalcField() const { return FInternalCalcField; }
  void SetInternalCalcField(bool Value) { FInternalCalcField = Value; }

  // Creates the field of the definition's type, owned by Owner, in the
  // definitions' dataset.
  TField* CreateField(TComponent* Owner);
  void Assign(TPersistent* Source) override;

private:
  String FName;
  TFieldType FDataType = ftUnknown;
  Integer FSize = 0;
  Integer FPrecision = 0;
  TFieldAttributes FAttributes;
  Integer FFieldNo = 0;
  bool FInternalCalcField = false;
};

class TFieldDefs : public TOwnedCollection {
  DECLARE_CLASS(TFieldDefs, TOwnedCollection)
  explicit TFieldDefs(TDataSet* DataSet);

  TDataSet* DataSet() const { return FDataSet; }
  TFieldDef* Items(Integer Index) const;
  TFieldDef* operator[](Integer Index) const { return Items(Index); }
  TFieldDef* AddFieldDef();
  void Add(const String& Name, TFieldType DataType, Integer Size = 0, bool Required = false);
  // Case-insensitive; -1 when absent.
  Integer IndexOf(const String& Name) const;
  TFieldDef* FindDef(const String& Name) const;
  // Raises "Field '%s' not found".
  TFieldDef* Find(const String& Name) const;
  // Asks the dataset for its definitions (InternalInitFieldDefs) unless
  // they are up to date.
  void Update();
  bool Updated() const { return FUpdated; }
  void SetUpdated(bool Value) { FUpdated = Value; }

protected:
  void Notify(TCollectionItem* Item, TCollectionNotification Action) override;

private:
  friend class TFieldDef;
  // Called as a definition's name changes.
  void Renamed(TFieldDef* Def, const String& OldName);
  TDataSet* FDataSet;
  bool FUpdated = false;
  // Definitions by upper-case name once there are many: a dataset of hundreds of fields looked each
  // up by passing all the others. Definitions added since the last look-up wait in FUnindexed, as
  // one being added is not whole yet.
  mutable std::unique_ptr<std::unordered_multimap<String, TFieldDef*>> FNames;
  mutable std::vector<TCollectionItem*> FUnindexed;
};

// ---------------------------------------------------------------------------
// Fields

class TField : public TComponent {
  DECLARE_CLASS(TField, TComponent)
  explicit TField(TComponent* AOwner);
  ~TField() override;

  TDataSet* DataSet() const { return FDataSet; }
  void SetDataSet(TDataSet* Value);

  const String& FieldName() const { return FFieldName; }
  void SetFieldName(const String& Value);
  Integer FieldNo() const { return FFieldNo; }
  TFieldKind FieldKind() const { return FFieldKind; }
  void SetFieldKind(TFieldKind Value);
  TFieldType DataType() const { return FDataType; }
  // Bytes of the native value in a record buffer.
  virtual Integer DataSize() const { return 0; }
  Integer Size() const { return FSize; }
  void SetSize(Integer Value);
  Integer Index() const;
  void SetIndex(Integer Value);
  // Offset of a calculated field within the calculated area of a buffer.
  Integer Offset() const { return FOffset; }
  bool Calculated() const { return FFieldKind == fkCalculated; }
  bool Lookup() const { return FFieldKind == fkLookup; }
  virtual bool IsBlob() const { return false; }
  // Where the record buffer holds this field's flag byte (0: a value) with the native value
  // after it, for a dataset that keeps each stored field at a fixed place: reading the
  // browsed record then takes no call into the dataset. -1 (the default, and after each
  // binding): the dataset's GetFieldData is asked.
  void SetRecordOffset(Integer Value) {
    FRecordOffset = Value;
    FRecordValueSize = Value >= 0 ? DataSize() : 0;
  }

  bool Visible() const { return FVisible; }
  void SetVisible(bool Value);
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value);
  bool Required() const { return FRequired; }
  void SetRequired(bool Value) { FRequired = Value; }
  String DisplayLabel() const { return FDisplayLabel.empty() ? FFieldName : FDisplayLabel; }
  void SetDisplayLabel(const String& Value);
  String DisplayName() const { return DisplayLabel(); }
  Integer DisplayWidth() const { return FDisplayWidth >= 0 ? FDisplayWidth : GetDefaultWidth(); }
  void SetDisplayWidth(Integer Value);
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  const String& EditMask() const { return FEditMask; }
  void SetEditMask(const String& Value) { FEditMask = Value; }
  const String& DefaultExpression() const { return FDefaultExpression; }
  void SetDefaultExpression(const String& Value) { FDefaultExpression = Value; }
  const String& Origin() const { return FOrigin; }
  void SetOrigin(const String& Value) { FOrigin = Value; }
  // How a provider uses the field; pfInKey marks the key.
  TProviderFlags ProviderFlags() const { return FProviderFlags; }
  void SetProviderFlags(TProviderFlags Value) { FProviderFlags = Value; }

  // Lookup fields
  TDataSet* LookupDataSet() const { return FLookupDataSet; }
  void SetLookupDataSet(TDataSet* Value);
  const String& KeyFields() const { return FKeyFields; }
  void SetKeyFields(const String& Value) { FKeyFields = Value; }
  const String& LookupKeyFields() const { return FLookupKeyFields; }
  void SetLookupKeyFields(const String& Value) { FLookupKeyFields = Value; }
  const String& LookupResultField() const { return FLookupResultField; }
  void SetLookupResultField(const String& Value) { FLookupResultField = Value; }

  // Values
  Variant Value() const { return AsVariant(); }
  void SetValue(const Variant& V) { SetAsVariant(V); }
  String AsString() const { return GetAsString(); }
  // AsString's text written into Space or seen where the value lies, without a string of its
  // own: valid until the record moves or changes, or Space is used again.
  std::string_view AsText(TTextSpace& Space) const { return GetAsText(Space); }
  void SetAsString(const String& V) { SetAsStringValue(V); }
  Integer AsInteger() const { return GetAsInteger(); }
  void SetAsInteger(Integer V) { SetAsIntegerValue(V); }
  Int64 AsLargeInt() const { return GetAsLargeInt(); }
  void SetAsLargeInt(Int64 V) { SetAsLargeIntValue(V); }
  double AsFloat() const { return GetAsFloat(); }
  void SetAsFloat(double V) { SetAsFloatValue(V); }
  Currency AsCurrency() const { return GetAsCurrency(); }
  void SetAsCurrency(Currency V) { SetAsCurrencyValue(V); }
  TDateTime AsDateTime() const { return GetAsDateTime(); }
  void SetAsDateTime(TDateTime V) { SetAsDateTimeValue(V); }
  bool AsBoolean() const { return GetAsBoolean(); }
  void SetAsBoolean(bool V) { SetAsBooleanValue(V); }
  Variant AsVariant() const;
  void SetAsVariant(const Variant& V);
  bool IsNull() const { return GetIsNull(); }
  virtual void Clear() { SetData(nullptr); }

  // The value as the user sees it (OnGetText or the display format).
  String DisplayText() const;
  // The value as it is edited; setting it goes through OnSetText.
  String Text() const;
  void SetText(const String& Value);

  // Values of the record before and after the current edit.
  Variant OldValue() const;
  Variant CurValue() const;
  Variant NewValue() const;
  void SetNewValue(const Variant& Value);

  // Native access to the record buffer: GetData returns false for NULL. Inline: every shown
  // cell and exported value reads here, a placed field straight from the browsed record.
  bool GetData(void* Buffer) const;
  void SetData(const void* Buffer);
  // The browsed record's value where a placed field keeps it: its DataSize() native bytes,
  // or nullptr for NULL. False when the value is not read in place now (GetData is asked).
  bool ValueInPlace(const char*& Value) const;

  // Runs OnValidate with the value about to be stored; a descendant's
  // SetFieldData calls it.
  virtual void Validate(const void* Buffer);
  // Fires OnChange; the dataset calls it after a field change.
  virtual void Change();
  // Moves the input focus to the control showing this field.
  void FocusControl();
  bool CanModify() const;
  virtual bool IsValidChar(Char C) const;

  // Events
  TFieldNotifyEvent OnChange;
  TFieldNotifyEvent OnValidate;
  TFieldGetTextEvent OnGetText;
  TFieldSetTextEvent OnSetText;

  // Binding to the dataset's definitions (the dataset calls these).
  void SetFieldNoInternal(Integer Value) { FFieldNo = Value; }
  void SetOffsetInternal(Integer Value) { FOffset = Value; }
  void SetFieldType(TFieldType Value) { FDataType = Value; }
  virtual void Bind(bool Binding);
  // Ends the field's part in a pending edit (blob buffers).
  virtual void FreeBuffers() {}
  // Computes a lookup field's value in the calculation buffer.
  void CalcLookupValue();

  // In a form description a field is written inside its dataset.
  bool HasParent() override { return true; }
  TComponent* GetParentComponent() override;
  void SetParentComponent(TComponent* Value) override;
  void ReadState(TReader* Reader) override;

protected:
  // The conversions each kind implements; the base raises an access error.
  virtual String GetAsString() const;
  // A kind whose text needs no string of its own writes it into Space; the base makes the string.
  virtual std::string_view GetAsText(TTextSpace& Space) const;
  virtual Integer GetAsInteger() const;
  virtual Int64 GetAsLargeInt() const { return GetAsInteger(); }
  virtual double GetAsFloat() const;
  virtual Currency GetAsCurrency() const { return Currency(GetAsFloat()); }
  virtual TDateTime GetAsDateTime() const;
  virtual bool GetAsBoolean() const;
  virtual Variant GetAsVariantValue() const;
  virtual void SetAsStringValue(const String& V);
  virtual void SetAsIntegerValue(Integer V);
  virtual void SetAsLargeIntValue(Int64 V) { SetAsIntegerValue(Integer(V)); }
  virtual void SetAsFloatValue(double V);
  virtual void SetAsCurrencyValue(Currency V) { SetAsFloatValue(V.ToDouble()); }
  virtual void SetAsDateTimeValue(TDateTime V);
  virtual void SetAsBooleanValue(bool V);
  virtual void SetVarValue(const Variant& V);
  virtual bool GetIsNull() const { return !GetData(nullptr); }
  // The text of the value; DisplayText selects the display or edit form.
  virtual void GetText(String& Text, bool DisplayText) const;
  virtual void SetTextValue(const String& Value) { SetAsStringValue(Value); }
  virtual Integer GetDefaultWidth() const { return 10; }

  void Notification(TComponent* AComponent, TOperation Operation) override;
  [[noreturn]] void AccessError(const char* TypeName) const;
  // The value of a placed field (SetRecordOffset) in the browsed record, read in place.
  enum class TInPlace { Ask, Null, Value };
  TInPlace ReadInPlace(const char*& Value) const;
  // The size of the value in a placed field's slot: DataSize() when it was placed.
  Integer PlacedValueSize() const { return FRecordValueSize; }
  bool GetDataFromDataSet(void* Buffer) const;
  // GetData into a value of the kind's native type: the bytes copied are the
  // type's, which the compiler sees, rather than the placed size it does not.
  template <class T>
  bool GetNative(T& Value) const;
  [[noreturn]] void RangeError(const String& Value, const String& Min, const String& Max) const;
  // Tells the dataset that a display property changed.
  void PropertyChanged(bool LayoutAffected);
  void CheckInactive() const;

  Integer FSize = 0;
  TFieldType FDataType = ftUnknown;
  TAlignment FAlignment = taLeftJustify;

private:
  friend class TFields;
  friend class TDataSet;
  TDataSet* FDataSet = nullptr;
  String FFieldName;
  Integer FFieldNo = 0;
  TFieldKind FFieldKind = fkData;
  Integer FOffset = 0;
  bool FVisible = true;
  bool FReadOnly = false;
  bool FRequired = false;
  String FDisplayLabel;
  Integer FDisplayWidth = -1;
  String FEditMask;
  String FDefaultExpression;
  String FOrigin;
  TProviderFlags FProviderFlags{pfInUpdate, pfInWhere};
  TDataSet* FLookupDataSet = nullptr;
  // The dataset a field being read joins once its name is known.
  TDataSet* FReadParent = nullptr;
  String FKeyFields;
  String FLookupKeyFields;
  String FLookupResultField;
  // While OnValidate runs, the value being validated.
  mutable bool FValidating = false;
  const void* FValueBuffer = nullptr;
  Integer FRecordOffset = -1;
  Integer FRecordValueSize = 0;
};

class TStringField : public TField {
  DECLARE_CLASS(TStringField, TField)
  explicit TStringField(TComponent* AOwner);
  Integer DataSize() const override { return FSize + 1; }

protected:
  String GetAsString() const override;
  std::string_view GetAsText(TTextSpace& Space) const override;
  Integer GetAsInteger() const override;
  double GetAsFloat() const override;
  TDateTime GetAsDateTime() const override;
  bool GetAsBoolean() const override;
  Variant GetAsVariantValue() const override;
  void SetAsStringValue(const String& V) override;
  void SetAsIntegerValue(Integer V) override;
  void SetAsFloatValue(double V) override;
  void SetAsDateTimeValue(TDateTime V) override;
  void SetAsBooleanValue(bool V) override;
  void SetVarValue(const Variant& V) override;
  void GetText(String& Text, bool DisplayText) const override;
  Integer GetDefaultWidth() const override { return FSize; }
  // The text up to the terminating NUL; false for NULL.
  bool GetValue(String& Value) const;
};

// A string field keeps only its first Size characters (its assignment cuts the
// rest): the message that a text meant for it is too long, naming the field,
// how much too long and what its column holds; empty when it fits, or the field
// is no string field. Editors refuse such a text rather than have it cut.
String TextTooLongFor(TField* Field, const String& Text);

// Numbers: display and edit formats, right alignment.
class TNumericField : public TField {
  DECLARE_CLASS(TNumericField, TField)
  explicit TNumericField(TComponent* AOwner);
  const String& DisplayFormat() const { return FDisplayFormat; }
  void SetDisplayFormat(const String& Value);
  const String& EditFormat() const { return FEditFormat; }
  void SetEditFormat(const String& Value);
  bool IsValidChar(Char C) const override;

protected:
  // The format for the text wanted, empty for none.
  const String& FormatFor(bool DisplayText) const;
  String FormatInteger(Int64 Value, bool DisplayText) const;
  // Text as text, whole numbers exactly, others as floats.
  void SetVarValue(const Variant& V) override;
  String FDisplayFormat;
  String FEditFormat;
};

class TIntegerField : public TNumericField {
  DECLARE_CLASS(TIntegerField, TNumericField)
  explicit TIntegerField(TComponent* AOwner);
  Integer DataSize() const override { return 4; }
  Integer MinValue() const { return FMinValue; }
  void SetMinValue(Integer Value) { FMinValue = Value; }
  Integer MaxValue() const { return FMaxValue; }
  void SetMaxValue(Integer Value) { FMaxValue = Value; }

protected:
  // Reads and writes the native value; the smaller kinds override these.
  virtual bool GetValue(Integer& Value) const;
  virtual void StoreValue(Integer Value);
  String GetAsString() const override;
  std::string_view GetAsText(TTextSpace& Space) const override;
  Integer GetAsInteger() const override;
  double GetAsFloat() const override;
  Variant GetAsVariantValue() const override;
  void SetAsStringValue(const String& V) override;
  void SetAsIntegerValue(Integer V) override { SetAsLargeIntValue(V); }
  void SetAsLargeIntValue(Int64 V) override;
  void SetAsFloatValue(double V) override;
  void GetText(String& Text, bool DisplayText) const override;
  Integer GetDefaultWidth() const override { return 11; }
  void CheckRange(Int64 Value) const;
  Integer FMinValue = 0;
  Integer FMaxValue = 0;
  Int64 FMinRange;
  Int64 FMaxRange;
};

class TSmallintField : public TIntegerField {
  DECLARE_CLASS(TSmallintField, TIntegerField)
  explicit TSmallintField(TComponent* AOwner);
  Integer DataSize() const override { return 2; }

protected:
  bool GetValue(Integer& Value) const override;
  void StoreValue(Integer Value) override;
  Integer GetDefaultWidth() const override { return 6; }
};

class TWordField : public TIntegerField {
  DECLARE_CLASS(TWordField, TIntegerField)
  explicit TWordField(TComponent* AOwner);
  Integer DataSize() const override { return 2; }

protected:
  bool GetValue(Integer& Value) const override;
  void StoreValue(Integer Value) override;
  Integer GetDefaultWidth() const override { return 5; }
};

class TAutoIncField : public TIntegerField {
  DECLARE_CLASS(TAutoIncField, TIntegerField)
  explicit TAutoIncField(TComponent* AOwner);
};

class TLargeintField : public TNumericField {
  DECLARE_CLASS(TLargeintField, TNumericField)
  explicit TLargeintField(TComponent* AOwner);
  Integer DataSize() const override { return 8; }

protected:
  bool GetValue(Int64& Value) const;
  String GetAsString() const override;
  Integer GetAsInteger() const override;
  Int64 GetAsLargeInt() const override;
  double GetAsFloat() const override;
  Variant GetAsVariantValue() const override;
  void SetAsStringValue(const String& V) override;
  void SetAsIntegerValue(Integer V) override { SetAsLargeIntValue(V); }
  void SetAsLargeIntValue(Int64 V) override;
  void SetAsFloatValue(double V) override;
  void GetText(String& Text, bool DisplayText) const override;
  Integer GetDefaultWidth() const override { return 15; }
};

class TFloatField : public TNumericField {
  DECLARE_CLASS(TFloatField, TNumericField)
  explicit TFloatField(TComponent* AOwner);
  Integer DataSize() const override { return 8; }
  bool IsCurrency() const { return FCurrency; }
  void SetCurrency(bool Value);
  Integer Precision() const { return FPrecision; }
  void SetPrecision(Integer Value);
  double MinValue() const { return FMinValue; }
  void SetMinValue(double Value) { FMinValue = Value; }
  double MaxValue() const { return FMaxValue; }
  void SetMaxValue(double Value) { FMaxValue = Value; }

protected:
  bool GetValue(double& Value) const;
  String GetAsString() const override;
  std::string_view GetAsText(TTextSpace& Space) const override;
  Integer GetAsInteger() const override;
  double GetAsFloat() const override;
  Variant GetAsVariantValue() const override;
  void SetAsStringValue(const String& V) override;
  void SetAsIntegerValue(Integer V) override { SetAsFloatValue(V); }
  void SetAsLargeIntValue(Int64 V) override { SetAsFloatValue(double(V)); }
  void SetAsFloatValue(double V) override;
  void GetText(String& Text, bool DisplayText) const override;
  Integer GetDefaultWidth() const override { return FPrecision + 1; }
  bool FCurrency = false;
  Integer FPrecision = 15;
  double FMinValue = 0;
  double FMaxValue = 0;
};

class TCurrencyField : public TFloatField {
  DECLARE_CLASS(TCurrencyField, TFloatField)
  explicit TCurrencyField(TComponent* AOwner);
};

// Fixed-point numbers, held natively as a Currency (value * 10000).
class TBCDField : public TNumericField {
  DECLARE_CLASS(TBCDField, TNumericField)
  explicit TBCDField(TComponent* AOwner);
  Integer DataSize() const override { return 8; }
  Integer Precision() const { return FPrecision; }
  void SetPrecision(Integer Value) { FPrecision = Value; }

protected:
  bool GetValue(Currency& Value) const;
  String GetAsString() const override;
  Integer GetAsInteger() const override;
  double GetAsFloat() const override;
  Currency GetAsCurrency() const override;
  Variant GetAsVariantValue() const override;
  void SetAsStringValue(const String& V) override;
  void SetAsIntegerValue(Integer V) override { SetAsCurrencyValue(Currency(V)); }
  void SetAsFloatValue(double V) override { SetAsCurrencyValue(Currency(V)); }
  void SetAsLargeIntValue(Int64 V) override { SetAsCurrencyValue(Currency(V)); }
  void SetAsCurrencyValue(Currency V) override;
  void GetText(String& Text, bool DisplayText) const override;
  Integer GetDefaultWidth() const override { return FPrecision > 0 ? FPrecision + 2 : 10; }
  Integer FPrecision = 0;
};

class TBooleanField : public TField {
  DECLARE_CLASS(TBooleanField, TField)
  explicit TBooleanField(TComponent* AOwner);
  Integer DataSize() const override { return 2; }
  // "True;False" by default: the texts shown for true and false.
  const String& DisplayValues() const { return FDisplayValues; }
  void SetDisplayValues(const String& Value);

protected:
  bool GetValue(bool& Value) const;
  String GetAsString() const override;
  bool GetAsBoolean() const override;
  Integer GetAsInteger() const override;
  Variant GetAsVariantValue() const override;
  void SetAsStringValue(const String& V) override;
  void SetAsBooleanValue(bool V) override;
  void SetAsIntegerValue(Integer V) override { SetAsBooleanValue(V != 0); }
  void SetVarValue(const Variant& V) override;
  void GetText(String& Text, bool DisplayText) const override;
  Integer GetDefaultWidth() const override;
  String FDisplayValues;
  String FTextValues[2];  // [false], [true]
};

class TDateTimeField : public TField {
  DECLARE_CLASS(TDateTimeField, TField)
  explicit TDateTimeField(TComponent* AOwner);
  Integer DataSize() const override { return 8; }
  const String& DisplayFormat() const { return FDisplayFormat; }
  void SetDisplayFormat(const String& Value);

protected:
  bool GetValue(TDateTime& Value) const;
  String GetAsString() const override;
  std::string_view GetAsText(TTextSpace& Space) const override;
  double GetAsFloat() const override;
  TDateTime GetAsDateTime() const override;
  Variant GetAsVariantValue() const override;
  void SetAsStringValue(const String& V) override;
  void SetAsFloatValue(double V) override { SetAsDateTimeValue(V); }
  void SetAsDateTimeValue(TDateTime V) override;
  void SetVarValue(const Variant& V) override;
  void GetText(String& Text, bool DisplayText) const override;
  Integer GetDefaultWidth() const override;
  String FDisplayFormat;
};

class TDateField : public TDateTimeField {
  DECLARE_CLASS(TDateField, TDateTimeField)
  explicit TDateField(TComponent* AOwner);
  Integer DataSize() const override { return 4; }
};

class TTimeField : public TDateTimeField {
  DECLARE_CLASS(TTimeField, TDateTimeField)
  explicit TTimeField(TComponent* AOwner);
  Integer DataSize() const override { return 4; }
};

// Raw bytes of a fixed (TBytesField) or variable (TVarBytesField, 2-byte
// length prefix) length; AsString gives the bytes.
class TBinaryField : public TField {
  DECLARE_CLASS(TBinaryField, TField)
  explicit TBinaryField(TComponent* AOwner);

protected:
  virtual bool GetBytes(String& Value) const;
  virtual void SetBytes(const String& Value);
  String GetAsString() const override;
  Variant GetAsVariantValue() const override;
  void SetAsStringValue(const String& V) override { SetBytes(V); }
  void SetVarValue(const Variant& V) override;
  void GetText(String& Text, bool DisplayText) const override;
};

class TBytesField : public TBinaryField {
  DECLARE_CLASS(TBytesField, TBinaryField)
  explicit TBytesField(TComponent* AOwner);
  Integer DataSize() const override { return FSize; }
};

class TVarBytesField : public TBinaryField {
  DECLARE_CLASS(TVarBytesField, TBinaryField)
  explicit TVarBytesField(TComponent* AOwner);
  Integer DataSize() const override { return FSize + 2; }

protected:
  bool GetBytes(String& Value) const override;
  void SetBytes(const String& Value) override;
};

// Large values; read and written through the dataset's blob stream.
class TBlobField : public TField {
  DECLARE_CLASS(TBlobField, TField)
  explicit TBlobField(TComponent* AOwner);
  Integer DataSize() const override { return 0; }
  bool IsBlob() const override { return true; }
  TFieldType BlobType() const { return FDataType; }
  void SetBlobType(TFieldType Value) { FDataType = Value; }
  // Set while the field's value in the edit buffer was written.
  bool Modified() const { return FModified; }
  void SetModified(bool Value) { FModified = Value; }
  Integer BlobSize() const;
  void LoadFromStream(TStream* Stream);
  void SaveToStream(TStream* Stream) const;
  void LoadFromFile(const String& FileName);
  void SaveToFile(const String& FileName) const;
  void Clear() override;
  void FreeBuffers() override;

protected:
  String GetAsString() const override;
  Variant GetAsVariantValue() const override;
  void SetAsStringValue(const String& V) override;
  void SetVarValue(const Variant& V) override;
  bool GetIsNull() const override;
  void GetText(String& Text, bool DisplayText) const override;
  bool FModified = false;
};

class TMemoField : public TBlobField {
  DECLARE_CLASS(TMemoField, TBlobField)
  explicit TMemoField(TComponent* AOwner);
};

class TGraphicField : public TBlobField {
  DECLARE_CLASS(TGraphicField, TBlobField)
  explicit TGraphicField(TComponent* AOwner);
};

// The fields of a dataset, in their display order.
class TFields : public TObject {
  DECLARE_CLASS(TFields, TObject)
  explicit TFields(TDataSet* DataSet) : FDataSet(DataSet) {}
  ~TFields() override;

  TDataSet* DataSet() const { return FDataSet; }
  Integer Count() const { return Integer(FList.size()); }
  // Every cell of a grid and every exported value asks for its field here.
  TField* Fields(Integer Index) const {
    if (Index < 0 || Index >= Count()) RaiseIndexError();
    return FList[std::size_t(Index)];
  }
  TField* operator[](Integer Index) const { return Fields(Index); }
  void Add(TField* Field);
  void Remove(TField* Field);
  // Frees the fields that the dataset owns and forgets the others.
  void Clear();
  Integer IndexOf(const TField* Field) const;
  void SetFieldIndex(TField* Field, Integer Value);
  // Case-insensitive; nil when absent (hidden fields are found too).
  TField* FindField(const String& FieldName) const;
  // Raises "Field '%s' not found".
  TField* FieldByName(const String& FieldName) const;
  TField* FieldByNumber(Integer FieldNo) const;
  void CheckFieldName(const String& FieldName) const;
  void GetFieldNames(TStrings* List) const;
  auto begin() const { return FList.begin(); }
  auto end() const { return FList.end(); }

private:
  friend class TField;
  void Changed();
  [[noreturn]] void RaiseIndexError() const;
  TDataSet* FDataSet;
  std::vector<TField*> FList;
  // Fields by upper-case name once there are many (see TFieldDefs::FNames).
  mutable std::unique_ptr<std::unordered_multimap<String, TField*>> FNames;
};

// ---------------------------------------------------------------------------
// Provider support: what a data provider reads of a dataset besides its
// records: parameters, index definitions and which fields it keys on.

VELTRANE_ENUM(TParamType, ptUnknown, ptInput, ptOutput, ptInputOutput, ptResult);

class TParam : public TCollectionItem {
  DECLARE_CLASS(TParam, TCollectionItem)
  explicit TParam(TCollection* Collection) : TCollectionItem(Collection) {}

  String Name;
  TFieldType DataType = ftUnknown;
  TParamType ParamType = ptUnknown;
  Variant Value;
  bool IsNull() const { return VarIsNull(Value) || VarIsEmpty(Value); }
  // The value as text; a byte array gives its bytes.
  String AsString() const;
};

class TParams : public TCollection {
  DECLARE_CLASS(TParams, TCollection)
  TParams() : TCollection(TParam::StaticClass()) {}
  TParam* Items(Integer Index) const { return static_cast<TParam*>(TCollection::Items(Index)); }
  TParam* CreateParam(TFieldType DataType, const String& Name, TParamType ParamType);
  // Case-insensitive; nil when absent.
  TParam* FindParam(const String& Name) const;
  // Raises "Parameter '%s' not found".
  TParam* ParamByName(const String& Name) const;
};

VELTRANE_ENUM(TIndexOption, ixPrimary, ixUnique, ixDescending, ixCaseInsensitive, ixExpression, ixNonMaintained);
using TIndexOptions = TSet<TIndexOption>;

// An index: its name, its fields as a ";"-separated list, and its kind.
class TIndexDef : public TCollectionItem {
  DECLARE_CLASS(TIndexDef, TCollectionItem)
  explicit TIndexDef(TCollection* Collection) : TCollectionItem(Collection) {}

  String Name;
  String Fields;
  TIndexOptions Options;
};

class TIndexDefs : public TCollection {
  DECLARE_CLASS(TIndexDefs, TCollection)
  TIndexDefs() : TCollection(TIndexDef::StaticClass()) {}
  TIndexDef* Items(Integer Index) const { return static_cast<TIndexDef*>(TCollection::Items(Index)); }
  TIndexDef* Add(const String& Name, const String& Fields, TIndexOptions Options);
};

// ---------------------------------------------------------------------------
// Dataset

// A descendant calls Destroying() and Close() in its destructor: the base
// destructor can no longer reach the descendant's virtuals.
class TDataSet : public TComponent {
  DECLARE_CLASS(TDataSet, TComponent)
  explicit TDataSet(TComponent* AOwner);
  ~TDataSet() override;

  // Opening and closing
  bool Active() const { return FState != dsInactive && FState != dsOpening; }
  virtual void SetActive(bool Value);
  void Open() { SetActive(true); }
  void Close() { SetActive(false); }
  TDataSetState State() const { return FState; }
  void Loaded() override;
  // Persistent fields owned by Root are written inside the dataset.
  void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;
  void SetChildOrder(TComponent* Child, Integer Order) override;

  // Navigation
  void First();
  void Last();
  void Next() { MoveBy(1); }
  void Prior() { MoveBy(-1); }
  // Moves by Distance records; returns the distance actually moved.
  Integer MoveBy(Integer Distance);
  bool Bof() const { return FBOF; }
  bool Eof() const { return FEOF; }
  bool IsEmpty() const { return FActiveRecord >= FRecordCount; }
  Integer RecNo() const { return const_cast<TDataSet*>(this)->GetRecNo(); }
  virtual void SetRecNo(Integer Value) { (void)Value; }
  Integer RecordCount() const { return const_cast<TDataSet*>(this)->GetRecordCount(); }
  Integer RecordSize() const { return GetRecordSize(); }
  virtual bool IsSequenced() const { return true; }
  void Refresh();
  void Resync(TResyncModes Mode);
  void UpdateCursorPos();
  void CursorPosChanged() { FCurrentRecord = -1; }

  // Editing
  void Edit();
  void Insert();
  void Append();
  virtual void Post();
  void Cancel();
  void Delete();
  // Every move starts here: inline, the end of an edit out of line.
  void CheckBrowseMode();
  void UpdateRecord();
  void ClearFields();
  bool Modified() const { return FModified; }
  bool CanModify() const { return GetCanModify(); }
  virtual TUpdateStatus UpdateStatus() const;
  void InsertRecord(const std::vector<Variant>& Values);
  void AppendRecord(const std::vector<Variant>& Values);
  void SetFields(const std::vector<Variant>& Values);

  // Bookmarks
  TBookmark Bookmark() const { return GetBookmark(); }
  void SetBookmark(const TBookmark& Value) { GotoBookmark(Value); }
  TBookmark GetBookmark() const;
  void GotoBookmark(const TBookmark& Value);
  TBookmarkStr GetBookmarkStr() const { return GetBookmark(); }
  void SetBookmarkStr(const TBookmarkStr& Value) { GotoBookmark(Value); }
  void FreeBookmark(TBookmark& Value) { Value.clear(); }
  // <0, 0, >0; an empty bookmark sorts after any other.
  virtual Integer CompareBookmarks(const TBookmark& Bookmark1, const TBookmark& Bookmark2) const;
  virtual bool BookmarkValid(const TBookmark& Value) const;
  bool BookmarkAvailable() const;
  Integer BookmarkSize() const { return FBookmarkSize; }

  // Searching; KeyFields is a ";"-separated list; several fields take a
  // Variant array of values.
  virtual bool Locate(const String& KeyFields, const Variant& KeyValues, TLocateOptions Options);
  virtual Variant Lookup(const String& KeyFields, const Variant& KeyValues, const String& ResultFields);

  // Filtering
  const String& Filter() const { return FFilterText; }
  void SetFilter(const String& Value) { SetFilterText(Value); }
  bool Filtered() const { return FFiltered; }
  virtual void SetFiltered(bool Value);
  TFilterOptions FilterOptions() const { return FFilterOptions; }
  virtual void SetFilterOptions(TFilterOptions Value);

  // Controls
  void DisableControls();
  void EnableControls();
  bool ControlsDisabled() const { return FDisableCount != 0; }
  virtual void DataEvent(TDataEvent Event, NativeInt Info);

  // Fields
  TFields* Fields() const { return FFields; }
  Integer FieldCount() const { return FFields->Count(); }
  TFieldDefs* FieldDefs() const { return FFieldDefs; }
  bool DefaultFields() const { return FDefaultFields; }
  TField* FindField(const String& FieldName) const { return FFields->FindField(FieldName); }
  TField* FieldByName(const String& FieldName) const;
  TField* FieldByNumber(Integer FieldNo) const { return FFields->FieldByNumber(FieldNo); }
  // The fields named in a ";"-separated list (names trimmed); raises when
  // one is missing.
  void GetFieldList(std::vector<TField*>& List, const String& FieldNames) const;
  void GetFieldList(TList* List, const String& FieldNames) const;
  void GetFieldNames(TStrings* List);
  Variant FieldValues(const String& FieldName) const;
  void SetFieldValues(const String& FieldName, const Variant& Value);
  Integer CalcFieldsSize() const { return FCalcFieldsSize; }
  bool AutoCalcFields() const { return FAutoCalcFields; }
  void SetAutoCalcFields(bool Value) { FAutoCalcFields = Value; }
  // Reading many records without the links seeing each one (dsBlockRead).
  Integer BlockReadSize() const { return FBlockReadSize; }
  virtual void SetBlockReadSize(Integer Value);

  // Native field access, implemented by the descendant.
  virtual bool GetFieldData(TField* Field, void* Buffer) = 0;
  virtual void SetFieldData(TField* Field, const void* Buffer) = 0;
  virtual TStream* CreateBlobStream(TField* Field, TBlobStreamMode Mode);
  virtual void CloseBlob(TField* Field) { (void)Field; }

  // Links
  bool IsLinkedTo(TDataSource* DataSource) const;
  virtual TDataSource* DataSource() const { return nullptr; }
  Integer DataSourceCount() const { return Integer(FDataSources.size()); }

  // Temporary states: fields read the buffer the state selects.
  TDataSetState SetTempState(TDataSetState Value);
  void RestoreState(TDataSetState Value);

  void CheckActive() const;
  void CheckInactive() const;

  // Events
  TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
  TDataSetNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
  TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
  TDataSetNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
  TDataSetNotifyEvent BeforeRefresh, AfterRefresh;
  TDataSetNotifyEvent OnCalcFields, OnNewRecord;
  TDataSetErrorEvent OnDeleteError, OnEditError, OnPostError;
  TFilterRecordEvent OnFilterRecord;

  // The record-buffer ring, read by data links.
  Integer BufferCount() const { return FBufferCount; }
  Integer ActiveRecord() const { return FActiveRecord; }
  Integer BufferedRecordCount() const { return FRecordCount; }
  TRecordBuffer Buffers(Integer Index) const { return FBuffers[Index]; }
  TRecordBuffer ActiveBuffer() const { return FBuffers.empty() ? nullptr : FBuffers[FActiveRecord]; }
  TRecordBuffer CalcBuffer() const { return FCalcBuffer; }

  // Provider support: a data provider reads the dataset's metadata, runs
  // statements through it and brackets its changes in a transaction. The
  // base knows no SQL: it keys on the fields marked pfInKey and refuses to
  // execute anything.
  virtual void PSStartTransaction() {}
  virtual void PSEndTransaction(bool Commit) { (void)Commit; }
  virtual bool PSInTransaction() { return false; }
  virtual void PSExecute();
  // Rows processed.
  virtual Integer PSExecuteStatement(const String& SQL, TParams* Params, TDataSet** ResultSet = nullptr);
  // Nil when the dataset has no order of its own.
  virtual std::unique_ptr<TIndexDef> PSGetDefaultOrder() { return nullptr; }
  virtual String PSGetKeyFields();
  // Owned by the dataset; nil without parameters.
  virtual TParams* PSGetParams() { return nullptr; }
  virtual String PSGetQuoteChar() { return "\""; }
  virtual String PSGetTableName() { return String(); }
  virtual std::unique_ptr<TIndexDefs> PSGetIndexDefs(TIndexOptions IndexTypes);
  virtual bool PSIsSQLBased() { return false; }
  virtual bool PSIsSQLSupported() { return false; }
  virtual void PSReset() {}
  virtual void PSSetParams(TParams* Params) { (void)Params; }
  virtual void PSSetCommandText(const String& CommandText) { (void)CommandText; }

protected:
  friend class TDataSource;
  friend class TDataLink;
  friend class TField;
  friend class TFields;
  friend class TFieldDefs;

  // What a descendant implements
  virtual void InternalOpen() = 0;
  virtual void InternalClose() = 0;
  virtual bool IsCursorOpen() const = 0;
  virtual void InternalInitFieldDefs() = 0;
  virtual TRecordBuffer AllocRecordBuffer() = 0;
  virtual void FreeRecordBuffer(TRecordBuffer& Buffer) = 0;
  virtual Integer GetRecordSize() const { return 0; }
  virtual TGetResult GetRecord(TRecordBuffer Buffer, TGetMode GetMode, bool DoCheck) = 0;
  virtual void InternalFirst() = 0;
  virtual void InternalLast() = 0;
  virtual void GetBookmarkData(TRecordBuffer Buffer, void* Data) const = 0;
  virtual void SetBookmarkData(TRecordBuffer Buffer, const void* Data) = 0;
  virtual TBookmarkFlag GetBookmarkFlag(TRecordBuffer Buffer) const = 0;
  virtual void SetBookmarkFlag(TRecordBuffer Buffer, TBookmarkFlag Value) = 0;
  virtual void InternalGotoBookmark(const void* Bookmark) = 0;
  virtual void InternalSetToRecord(TRecordBuffer Buffer) = 0;
  virtual void InternalInitRecord(TRecordBuffer Buffer) = 0;
  virtual void InternalEdit() {}
  virtual void InternalInsert() {}
  virtual void InternalPost();
  virtual void InternalCancel() {}
  virtual void InternalDelete() = 0;
  virtual void InternalAddRecord(TRecordBuffer Buffer, bool Append) = 0;
  virtual void InternalRefresh() {}
  virtual void InternalHandleException();
  virtual Integer GetRecordCount() { return -1; }
  virtual Integer GetRecNo() { return -1; }
  virtual void SetFilterText(const String& Value);
  virtual void CalculateFields(TRecordBuffer Buffer);
  virtual void ClearCalcFields(TRecordBuffer Buffer) { (void)Buffer; }
  virtual bool GetCanModify() const { return true; }
  virtual void InitRecord(TRecordBuffer Buffer);
  virtual void RefreshInternalCalcFields(TRecordBuffer Buffer) { (void)Buffer; }

  // Whether the events of a move (deCheckBrowseMode, deDataSetScroll) would reach nobody: no
  // data source with a link or a handler. Then a move makes no DataEvent call at all.
  bool MoveUnheard() const;
  // Set by a descendant whose DataEvent override does nothing with a move's events beyond
  // passing them on (a master dataset without details); off, every move calls DataEvent.
  bool FMovesReachOnlySources = false;

  // Routers of the events; a descendant adds its own work around them.
  virtual void DoAfterCancel();
  virtual void DoAfterClose();
  virtual void DoAfterDelete();
  virtual void DoAfterEdit();
  virtual void DoAfterInsert();
  virtual void DoAfterOpen();
  virtual void DoAfterPost();
  virtual void DoAfterRefresh();
  // Every move calls the scroll routers: inline, for a descendant's own to reach without a call.
  virtual void DoAfterScroll() { FireEvent(AfterScroll); }
  virtual void DoBeforeCancel();
  virtual void DoBeforeClose();
  virtual void DoBeforeDelete();
  virtual void DoBeforeEdit();
  virtual void DoBeforeInsert();
  virtual void DoBeforeOpen();
  virtual void DoBeforePost();
  virtual void DoBeforeRefresh();
  virtual void DoBeforeScroll() { FireEvent(BeforeScroll); }
  virtual void DoOnCalcFields();
  virtual void DoOnNewRecord();

  // Field machinery for descendants
  void CreateFields();
  void DestroyFields();
  void BindFields(bool Binding);
  void InitFieldDefs() { FFieldDefs->Update(); }
  // Every fetched record passes here: without calculated fields nothing is called.
  void GetCalcFields(TRecordBuffer Buffer) {
    if (FCalcFieldsSize > 0 || FInternalCalcFields) CalculateInCalcState(Buffer);
  }
  void FreeFieldBuffers();
  void CheckRequiredFields();
  void SetModified(bool Value) { FModified = Value; }
  void SetState(TDataSetState Value);
  void SetBookmarkSize(Integer Value) { FBookmarkSize = Value; }
  bool InternalCalcFieldsPresent() const { return FInternalCalcFields; }
  void CalculateInCalcState(TRecordBuffer Buffer);
  Variant GetStateFieldValue(TDataSetState State, const TField* Field) const;
  void SetStateFieldValue(TDataSetState State, TField* Field, const Variant& Value);

  // The ring
  void SetBufListSize(Integer Value);
  void SetBufferCount(Integer Value);
  void UpdateBufferCount();
  bool GetNextRecord();
  bool GetPriorRecord();
  Integer GetNextRecords();
  Integer GetPriorRecords();
  void SetCurrentRecord(Integer Index);
  void ClearBuffers();
  void ActivateBuffers();
  void MoveBuffer(Integer CurIndex, Integer NewIndex);
  TRecordBuffer TempBuffer() const { return FBuffers[FRecordCount]; }

  // Scans the cursor for a record whose key fields match; leaves the cursor
  // on it (without touching the ring) and returns true when found. While
  // Visit runs, the fields read the record found.
  bool LocateRecord(const String& KeyFields, const Variant& KeyValues, TLocateOptions Options,
                    const std::function<void()>& Visit);

  TDataSetState FState = dsInactive;
  bool FModified = false;
  bool FBOF = true;
  bool FEOF = true;
  Integer FRecordCount = 0;
  Integer FActiveRecord = 0;
  Integer FCurrentRecord = -1;
  Integer FBufferCount = 0;
  Integer FBookmarkSize = 0;
  Integer FCalcFieldsSize = 0;
  std::vector<TRecordBuffer> FBuffers;
  TRecordBuffer FCalcBuffer = nullptr;
  String FFilterText;
  bool FFiltered = false;
  TFilterOptions FFilterOptions;

private:
  void AddDataSource(TDataSource* DataSource);
  void RemoveDataSource(TDataSource* DataSource);
  void OpenCursor();
  void CloseCursor();
  void FillFromEnd(bool FromLast);
  void BeginInsertAppend();
  void EndInsertAppend();
  void CheckOperation(void (TDataSet::*Operation)(), const TDataSetErrorEvent& ErrorEvent);
  void CheckCanModify() const;
  void FireEvent(const TDataSetNotifyEvent& Event) {
    if (Event) Event(this);
  }
  // An event for more than one data source, apart from the lone source's short way.
  [[gnu::noinline]] static void TellEachSource(const std::vector<TDataSource*>& Sources, TDataEvent Event,
                                               NativeInt Info);
  // The events that need more than the lone source's short way.
  [[gnu::noinline]] void DataEventInFull(TDataEvent Event, NativeInt Info);
  // Posts or cancels the edit a move ends.
  [[gnu::noinline]] void EndEditForBrowse();

  TFields* FFields;
  TFieldDefs* FFieldDefs;
  std::vector<TDataSource*> FDataSources;
  Integer FDisableCount = 0;
  TDataSetState FDisableState = dsInactive;
  TDataEvent FEnableEvent = deDataSetChange;
  bool FDefaultFields = false;
  bool FAutoCalcFields = true;
  bool FInternalCalcFields = false;
  bool FStreamedActive = false;
  bool FInternalOpenComplete = false;
  Integer FBlockReadSize = 0;
};

// ---------------------------------------------------------------------------
// Data source and links

class TDataSource : public TComponent {
  DECLARE_CLASS(TDataSource, TComponent)
  explicit TDataSource(TComponent* AOwner);
  ~TDataSource() override;

  TDataSet* DataSet() const { return FDataSet; }
  void SetDataSet(TDataSet* Value);
  TDataSetState State() const { return FState; }
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  bool AutoEdit() const { return FAutoEdit; }
  void SetAutoEdit(bool Value) { FAutoEdit = Value; }
  // Puts the dataset into edit state when AutoEdit allows it.
  void Edit();
  bool IsLinkedTo(TDataSet* DataSet) const;
  Integer DataLinkCount() const { return Integer(FDataLinks.size()); }

  TDataChangeEvent OnDataChange;
  TDBNotifyEvent OnStateChange;
  TDBNotifyEvent OnUpdateData;

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  friend class TDataSet;
  friend class TDataLink;
  void AddDataLink(TDataLink* DataLink);
  void RemoveDataLink(TDataLink* DataLink);
  // Inline: a move of the dataset tells its sources, and most have nobody to tell.
  void DataEvent(TDataEvent Event, NativeInt Info) {
    if (Event != deUpdateState && Unheard()) return;
    DataEventInFull(Event, Info);
  }
  // Nobody hears an event other than deUpdateState.
  bool Unheard() const { return FState == dsInactive || (FDataLinks.empty() && !OnDataChange && !OnUpdateData); }
  void DataEventInFull(TDataEvent Event, NativeInt Info);
  void NotifyDataLinks(TDataEvent Event, NativeInt Info);
  void SetState(TDataSetState Value);
  void UpdateState();

  TDataSet* FDataSet = nullptr;
  std::vector<TDataLink*> FDataLinks;
  TDataSetState FState = dsInactive;
  bool FEnabled = true;
  bool FAutoEdit = true;
};

// A consumer's view of a dataset through a data source: a window of
// BufferCount records of the dataset's ring and notifications of changes.
class TDataLink : public TPersistent {
  DECLARE_CLASS(TDataLink, TPersistent)
  TDataLink();
  ~TDataLink() override;

  TDataSource* DataSource() const { return FDataSource; }
  void SetDataSource(TDataSource* Value);
  TDataSet* DataSet() const { return FDataSource ? FDataSource->DataSet() : nullptr; }
  bool Active() const { return FActive; }
  bool Editing() const { return FEditing; }
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value);
  bool DataSourceFixed() const { return FDataSourceFixed; }
  void SetDataSourceFixed(bool Value) { FDataSourceFixed = Value; }
  bool VisualControl() const { return FVisualControl; }
  void SetVisualControl(bool Value) { FVisualControl = Value; }

  // The window: its size, the active record within it and the records it
  // holds.
  Integer BufferCount() const { return FBufferCount; }
  void SetBufferCount(Integer Value);
  Integer ActiveRecord() const;
  void SetActiveRecord(Integer Value);
  Integer RecordCount() const;
  bool Bof() const;
  bool Eof() const;

  // Starts editing through the data source; true when editing.
  bool Edit();
  // Asks the control to write its pending value (UpdateData).
  void UpdateRecord();
  virtual bool ExecuteAction(TBasicAction* Action);
  virtual bool UpdateAction(TBasicAction* Action);

protected:
  friend class TDataSource;
  friend class TDataSet;
  virtual void ActiveChanged() {}
  virtual void CheckBrowseMode() {}
  virtual void DataSetChanged() { RecordChanged(nullptr); }
  virtual void DataSetScrolled(Integer Distance) {
    (void)Distance;
    DataSetChanged();
  }
  virtual void EditingChanged() {}
  virtual void FocusControl(TField*& Field) { (void)Field; }
  virtual void LayoutChanged() { DataSetChanged(); }
  virtual void RecordChanged(TField* Field) { (void)Field; }
  virtual void UpdateData() {}
  virtual TDataSet* GetDetailDataSet() const { return nullptr; }

private:
  void DataEvent(TDataEvent Event, NativeInt Info);
  void UpdateState();
  void UpdateRange();
  void SetActive(bool Value);
  void SetEditing(bool Value);

  TDataSource* FDataSource = nullptr;
  Integer FFirstRecord = 0;
  Integer FBufferCount = 1;
  bool FActive = false;
  bool FEditing = false;
  bool FReadOnly = false;
  bool FUpdating = false;
  bool FDataSourceFixed = false;
  bool FVisualControl = false;
};

// Set by the control library: gives the input focus to a control; true when
// it took it.
using TFocusControlProc = std::function<bool(TComponent* Control)>;
extern TFocusControlProc FocusDataControl;

// A link to one field of the current record, for single-value controls.
class TFieldDataLink : public TDataLink {
  DECLARE_CLASS(TFieldDataLink, TDataLink)
  TFieldDataLink() = default;

  TField* Field() const { return FField; }
  const String& FieldName() const { return FFieldName; }
  void SetFieldName(const String& Value);
  TComponent* Control() const { return FControl; }
  void SetControl(TComponent* Value) { FControl = Value; }
  // True while the dataset edits and the field can be modified.
  bool Editing() const { return FEditing; }
  bool CanModify() const;
  bool Edit();
  // The control changed its value: UpdateData will write it.
  void Modified() { FModified = true; }
  bool IsModified() const { return FModified; }
  // Shows the field's value again, dropping the control's change.
  void Reset() { RecordChanged(nullptr); }

  TDBNotifyEvent OnDataChange;
  TDBNotifyEvent OnEditingChange;
  TDBNotifyEvent OnUpdateData;
  TDBNotifyEvent OnActiveChange;

protected:
  void ActiveChanged() override;
  void EditingChanged() override;
  void FocusControl(TField*& Field) override;
  void LayoutChanged() override;
  void RecordChanged(TField* Field) override;
  void UpdateData() override;

private:
  void UpdateField();
  void SetField(TField* Value);
  void SetEditing(bool Value);

  TField* FField = nullptr;
  String FFieldName;
  TComponent* FControl = nullptr;
  bool FEditing = false;
  bool FModified = false;
};

// The link of a detail dataset to its master: reports a change of the master
// fields' values.
class TMasterDataLink : public TDataLink {
  DECLARE_CLASS(TMasterDataLink, TDataLink)
  explicit TMasterDataLink(TDataSet* DataSet);

  const String& FieldNames() const { return FFieldNames; }
  void SetFieldNames(const String& Value);
  const std::vector<TField*>& Fields() const { return FFields; }

  TDBNotifyEvent OnMasterChange;
  TDBNotifyEvent OnMasterDisable;

protected:
  void ActiveChanged() override;
  void CheckBrowseMode() override;
  TDataSet* GetDetailDataSet() const override { return FDataSet; }
  void LayoutChanged() override { ActiveChanged(); }
  void RecordChanged(TField* Field) override;

private:
  TDataSet* FDataSet;
  String FFieldNames;
  std::vector<TField*> FFields;
};

// A stream over a blob value held as bytes. The data is read at creation;
// when the stream was written, destroying it stores the bytes, marks the
// field modified and sends the field change.
class TBlobStream : public TStream {
  DECLARE_CLASS(TBlobStream, TStream)
  TBlobStream(TBlobField* Field, TBlobStreamMode Mode, String Data,
              std::function<void(const String& Data)> Store);
  ~TBlobStream() override;

  Integer Read(void* Buffer, Integer Count) override;
  Integer Write(const void* Buffer, Integer Count) override;
  Int64 Seek(Int64 Offset, TSeekOrigin Origin) override;

protected:
  TBlobField* FField;
  TBlobStreamMode FMode;
  String FData;
  Int64 FPosition = 0;
  bool FModified = false;
  std::function<void(const String&)> FStore;
};

// Inline: every read of a browsed field starts here.
inline TField::TInPlace TField::ReadInPlace(const char*& Value) const {
  if (FRecordOffset < 0 || FValidating || FDataSet == nullptr || FDataSet->FState != dsBrowse) return TInPlace::Ask;
  if (FDataSet->IsEmpty()) return TInPlace::Null;
  const char* Slot = FDataSet->FBuffers[std::size_t(FDataSet->FActiveRecord)] + FRecordOffset;
  if (Slot[0] != 0) return TInPlace::Null;
  Value = Slot + 1;
  return TInPlace::Value;
}

inline bool TField::ValueInPlace(const char*& Value) const {
  switch (ReadInPlace(Value)) {
    case TInPlace::Null:
      Value = nullptr;
      return true;
    case TInPlace::Value:
      return true;
    case TInPlace::Ask:
      break;
  }
  return false;
}

inline bool TField::GetData(void* Buffer) const {
  const char* Value;
  switch (ReadInPlace(Value)) {
    case TInPlace::Null:
      return false;
    case TInPlace::Value:
      if (Buffer == nullptr) return true;
      switch (FRecordValueSize) {
        case 8: std::memcpy(Buffer, Value, 8); break;
        case 4: std::memcpy(Buffer, Value, 4); break;
        case 2: std::memcpy(Buffer, Value, 2); break;
        default: std::memcpy(Buffer, Value, std::size_t(FRecordValueSize)); break;
      }
      return true;
    case TInPlace::Ask:
      break;
  }
  return GetDataFromDataSet(Buffer);
}

template <class T>
inline bool TField::GetNative(T& Value) const {
  static_assert(std::is_trivially_copyable_v<T>);
  const char* In;
  switch (ReadInPlace(In)) {
    case TInPlace::Null:
      return false;
    case TInPlace::Value:
      // A kind's slot holds its DataSize() bytes, the size of its native type.
      if (FRecordValueSize != Integer(sizeof(T))) break;
      std::memcpy(&Value, In, sizeof(T));
      return true;
    case TInPlace::Ask:
      break;
  }
  return GetDataFromDataSet(&Value);
}

// Inline, so that a descendant's DataEvent reaches it without a second call: every move
// sends two events, most of them to no source or to a lone one.
inline void TDataSet::DataEvent(TDataEvent Event, NativeInt Info) {
  if (Event != deFieldChange && Event != dePropertyChange && FDisableCount == 0 && FState != dsBlockRead &&
      FDataSources.size() <= 1) {
    if (!FDataSources.empty()) FDataSources.front()->DataEvent(Event, Info);
    return;
  }
  DataEventInFull(Event, Info);
}

inline bool TDataSet::MoveUnheard() const {
  return FMovesReachOnlySources &&
         (FDataSources.empty() || (FDataSources.size() == 1 && FDataSources.front()->Unheard()));
}

inline void TDataSet::CheckBrowseMode() {
  if (FState == dsInactive) CheckActive();
  DataEvent(deCheckBrowseMode, 0);
  if (FState == dsEdit || FState == dsInsert || FState == dsSetKey) EndEditForBrowse();
}
