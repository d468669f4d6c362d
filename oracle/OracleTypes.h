// The buffers a query hands to the client library: its bind variables (with
// the binary form in which a form description keeps them) and the fetch
// buffers of its select list.
#pragma once

#include "liteoci/ociapi.h"
#include "platform/Classes.h"
#include "platform/SysUtils.h"
#include "platform/Variants.h"

#include <vector>

class TOracleSession;
class TOracleQuery;

// Element size of a freshly declared variable of Type; 0 for the types whose
// buffer grows with the value, -1 for complex types (they hold an object).
// Unknown types raise "Unsupported variable type".
Integer VariableElementSize(Integer Type);
// Types 108, 110, 112, 113, 114 and 116: the variable holds an object.
bool IsComplexType(Integer Type);

// Implemented by the classes whose objects complex variables hold (LOB
// locators, objects, references): what the client binds for them.
class IOracleBindable {
public:
  virtual ~IOracleBindable() = default;
  // The LOB locator, object or reference handle.
  virtual dvoid* BindHandle() = 0;
  // Objects: their type descriptor and indicator structure.
  virtual OCIType* BindType() { return nullptr; }
  virtual dvoid* BindIndicator() { return nullptr; }
  virtual bool BindIsNull() { return false; }
  // The statement returned NULL into it.
  virtual void BindReturnedNull() {}
};

// One declared bind variable.
class TVariableData : public TCollectionItem {
  DECLARE_CLASS(TVariableData, TCollectionItem)
  explicit TVariableData(TCollection* Collection);

  String Name;  // upper case, with a leading ":"
  Word DataType = 0;
  Integer BufferSize = 0;
  // ArrayCount elements of BufferSize bytes (owned buffers).
  std::vector<Byte> Data;
  // The attached object of a complex variable.
  TObject* Object = nullptr;
  std::vector<sb2> Indicators{-1};
  Integer ActualLength = 0;
  Integer LowIndex = 0;
  Integer ArrayCount = 1;
  bool IsPLSQLTable = false;
  ub4 RowCount = 0;
  // Client handles, forgotten before every fresh statement.
  OCIBind* BindHandle = nullptr;
  dvoid* ObjectIndicator = nullptr;
  // The handle bound for a complex variable (the client reads it by address).
  dvoid* BoundHandle = nullptr;
  bool OwnsBuffer = true;
  bool Complex = false;

  Byte* Buffer() { return Data.empty() ? nullptr : Data.data(); }
  const Byte* Buffer() const { return Data.empty() ? nullptr : Data.data(); }
  Byte* Element(Integer Index) { return Data.data() + size_t(Index) * size_t(BufferSize); }
  const Byte* Element(Integer Index) const { return Data.data() + size_t(Index) * size_t(BufferSize); }
  bool IsNull(Integer Index = 0) const { return Indicators[size_t(Index)] == -1; }
};

// The bind variables of a query; kept in form descriptions as the binary
// property "Data".
class TVariables : public TPersistent {
  DECLARE_CLASS(TVariables, TPersistent)
  explicit TVariables(TOracleQuery* Query);
  ~TVariables() override;

  Integer Count() const { return FItems->Count(); }
  TVariableData* Items(Integer Index) const { return static_cast<TVariableData*>(FItems->Items(Index)); }
  TVariableData* Add() { return FItems->AddItem<TVariableData>(); }
  TVariableData* Insert(Integer Index) { return static_cast<TVariableData*>(FItems->Insert(Index)); }
  void Delete(Integer Index) { FItems->Delete(Index); }
  void Clear() { FItems->Clear(); }
  TOracleQuery* Query() const { return FQuery; }

  void ReadData(TStream* Stream);
  void WriteData(TStream* Stream);
  // Whether the stored form differs from Ancestor's (nil: any variable at all).
  bool DiffersFrom(const TVariables* Ancestor) const;

protected:
  void DefineProperties(TFiler* Filer) override;
  TPersistent* GetOwner() override;

private:
  TOracleQuery* FQuery;
  TCollection* FItems;
};

// One piece of a LONG value fetched piecewise.
class TLongPiece : public TCollectionItem {
  DECLARE_CLASS(TLongPiece, TCollectionItem)
  explicit TLongPiece(TCollection* Collection) : TCollectionItem(Collection) {}
  std::vector<Byte> Data;
  ub4 Size = 0;
};

// One described select-list column and its fetch buffer.
class TFieldData : public TCollectionItem {
  DECLARE_CLASS(TFieldData, TCollectionItem)
  explicit TFieldData(TCollection* Collection);
  ~TFieldData() override;

  String Name;  // at most 30 characters
  Integer InternalType = 0;
  Integer Size = 0;
  Integer Precision = 0;
  Integer Scale = 0;
  bool Optional = true;
  String TypeName, SchemaName;
  Integer ExternalType = 0;
  Integer ElementSize = 0;
  std::vector<Byte> Buffer;
  std::vector<sb2> Indicators;
  std::vector<ub2> Lengths;
  std::vector<ub2> ReturnCodes;
  // Named types: the type descriptor and the per-row objects and indicators.
  dvoid* TypeDescriptor = nullptr;
  std::vector<dvoid*> Objects;
  std::vector<dvoid*> ObjectIndicators;
  // Per-row objects of LOB, named-type, reference and cursor columns.
  std::vector<TObject*> RowObjects;
  // The pieces of a LONG or LONG RAW value read piecewise.
  TCollection* Pieces;
  OCIDefine* Define = nullptr;
  // Environment and error handle for freeing row objects.
  OCIEnv* Env = nullptr;
  OCIError* Err = nullptr;

  TLongPiece* AddPiece(ub4 Capacity);
  ub4 LongLength() const;
  // Frees named-type and reference row objects and zero-fills the row buffer.
  void ClearObjects();
};

// Stores Value as element Index of Variable.
void VariantToBuffer(TVariableData* Variable, Integer Index, const Variant& Value, TOracleSession* Session);
// Resizes the indicator and buffer arrays; StringSize above 0 sets the text
// size of string elements.
void SetArrayCount(TVariableData* Variable, Integer Count, Integer StringSize, TOracleSession* Session);
void FreeBuffer(TVariableData* Variable);
