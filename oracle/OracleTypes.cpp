/*
 * Moves values between Variants, the packed element buffers bound to the client library, and the
 * binary stream kept in form descriptions. SetArrayCount sizes a variable's buffer and indicators,
 * VariantToBuffer then fills one element, and WriteData and ReadData carry names, types, first
 * values and table sizes through a stream. An indicator of -1 marks NULL on all these paths,
 * whatever bytes the element still holds. The field part owns what was fetched for a column and
 * has to release row objects, handles and locators in that order.
 */
#include "oracle/OracleTypes.h"

#include "oracle/Oracle.h"

#include <algorithm>
#include <cstring>

namespace {

// Version 1 holds names and types, version 2 adds the value, version 3 the table flag and sizes. A
// further item needs a higher number here and its own version test in ReadData, or older streams
// would be misread.
constexpr Integer StreamVersion = 3;

// otLong is not listed: its buffer is exactly as long as text and zero together, so StoredLength
// can take the whole BufferSize.
bool IsTextType(Integer Type) { return Type == otSubst || Type == otString || Type == otLongString || Type == otCharZ; }

// Writes the low byte first whatever the machine's own order: 258 becomes 2, 1, 0, 0.
void WriteInt(TStream* S, Integer V) {
  uint8_t b[4] = {uint8_t(V), uint8_t(V >> 8), uint8_t(V >> 16), uint8_t(V >> 24)};
  S->WriteBuffer(b, 4);
}

Integer ReadInt(TStream* S) {
  uint8_t b[4];
  S->ReadBuffer(b, 4);
  // The bytes are joined as unsigned numbers, since a top byte of 128 or more would otherwise be
  // shifted into the sign bit; four bytes of 255 come back as -1.
  return Integer(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
}

// The stored value of element 0: text up to and including its zero, else
// the whole element; nothing for NULL.
Integer StoredLength(const TVariableData* V) {
  // The test for an empty indicator list has to stay first, because IsNull(0) reads element 0
  // unchecked.
  if (V->Indicators.empty() || V->IsNull(0) || !V->Buffer()) return 0;
  // "AB" in a 4001-byte buffer gives 3. A 5-byte buffer with no zero in it gives 6, one more than
  // may be read from it.
  if (IsTextType(V->DataType))
    return Integer(strnlen(reinterpret_cast<const char*>(V->Buffer()), size_t(V->BufferSize))) + 1;
  return V->BufferSize;
}

// The stored bytes of element 0 (a text without room for its zero gets one).
String StoredValue(const TVariableData* V) {
  Integer n = StoredLength(V);
  if (n == 0) return String();
  // The minimum keeps the copy inside the buffer in that 6-of-5 case, and the resize supplies the
  // missing zero.
  String s(reinterpret_cast<const char*>(V->Buffer()), size_t(std::min(n, V->BufferSize)));
  s.resize(size_t(n), '\0');
  return s;
}

[[noreturn]] void ConversionError(const TVariableData* V) {
  throw Exception("Variant conversion error for variable " + V->Name);
}

// Complex variables receive an object's address as a number, so strings and floating values are
// refused before AsInt64 could convert them.
bool IsIntegerVariant(const Variant& V) {
  switch (VarType(V)) {
    case varShortInt: case varByte: case varSmallint: case varWord: case varInteger: case varLongWord:
    case varInt64: return true;
    default: return false;
  }
}

}  // namespace

// The text sizes include the closing zero: 4001 leaves room for 4000 characters. The types that
// give -1 must stay the same as those in IsComplexType.
Integer VariableElementSize(Integer Type) {
  switch (Type) {
    case otSubst: case otLong: case otLongRaw: return 0;
    case otInteger: return 4;
    case otFloat: return 8;
    case otString: case otCharZ: return 4001;
    case otLongString: return 32513;
    case otDate: return 7;
    case otObject: case otReference: case otCLOB: case otBLOB: case otBFile: case otCursor: return -1;
    default: throw Exception("Unsupported variable type");
  }
}

bool IsComplexType(Integer Type) {
  return Type == otObject || Type == otReference || Type == otCLOB || Type == otBLOB || Type == otBFile ||
         Type == otCursor;
}

// ---------------------------------------------------------------------------

IMPLEMENT_CLASS(TVariableData, p) {}

TVariableData::TVariableData(TCollection* Collection) : TCollectionItem(Collection) {}

IMPLEMENT_CLASS(TLongPiece, p) {}

IMPLEMENT_CLASS(TFieldData, p) {}

TFieldData::TFieldData(TCollection* Collection)
    : TCollectionItem(Collection), Pieces(new TCollection(TLongPiece::StaticClass())) {}

TFieldData::~TFieldData() {
  // Row objects wrap the row locators: they go first.
  for (TObject* o : RowObjects) delete o;
  RowObjects.clear();
  // Returns at once for LOB columns, so Buffer still holds the locators that the loop below needs.
  ClearObjects();
  if (Env && OCI.OCIDescriptorFree &&
      (ExternalType == otCLOB || ExternalType == otBLOB || ExternalType == otBFile)) {
    ub4 type = ExternalType == otBFile ? OCI_DTYPE_FILE : OCI_DTYPE_LOB;
    // Buffer is a packed array with one locator pointer per row. With 8-byte pointers, 24 bytes
    // are read at 0, 8 and 16; a trailing partial pointer is never read.
    for (size_t at = 0; at + sizeof(dvoid*) <= Buffer.size(); at += sizeof(dvoid*)) {
      dvoid* locator = nullptr;
      std::memcpy(&locator, Buffer.data() + at, sizeof locator);
      if (locator) OCI.OCIDescriptorFree(locator, type);
    }
  }
  delete Pieces;
}

TLongPiece* TFieldData::AddPiece(ub4 Capacity) {
  TLongPiece* piece = Pieces->AddItem<TLongPiece>();
  piece->Data.assign(Capacity, 0);
  // Size starts at the full capacity, so LongLength counts the whole piece until Size is lowered
  // to what it really holds.
  piece->Size = Capacity;
  return piece;
}

ub4 TFieldData::LongLength() const {
  ub4 total = 0;
  for (Integer i = 0; i < Pieces->Count(); ++i) total += static_cast<TLongPiece*>(Pieces->Items(i))->Size;
  return total;
}

void TFieldData::ClearObjects() {
  // The type test protects other columns: zero-filling a LOB column's buffer would lose the
  // locators the destructor has to free.
  if (ExternalType != otObject && ExternalType != otReference) return;
  for (dvoid*& o : Objects) {
    // The reference lets each pointer be cleared once freed, so a second call, such as the one
    // from the destructor, does not free it again.
    if (o && Env && OCI.OCIObjectFree) OCI.OCIObjectFree(Env, Err, o, 0);
    o = nullptr;
  }
  std::fill(ObjectIndicators.begin(), ObjectIndicators.end(), nullptr);
  std::fill(Buffer.begin(), Buffer.end(), 0);
}

// ---------------------------------------------------------------------------

IMPLEMENT_CLASS(TVariables, p) {}

TVariables::TVariables(TOracleQuery* Query) : FQuery(Query), FItems(new TCollection(TVariableData::StaticClass())) {}

TVariables::~TVariables() { delete FItems; }

TPersistent* TVariables::GetOwner() { return FQuery; }

void TVariables::DefineProperties(TFiler* Filer) {
  TPersistent::DefineProperties(Filer);
  const TVariables* ancestor = nullptr;
  TPersistent* a = Filer->Ancestor();
  // The ancestor may be a variable list, a query, or the root component of an inherited form,
  // where the query of the same name is looked up. If none fits, ancestor stays null and having
  // any variable is enough to be written.
  if (auto* v = dynamic_cast<TVariables*>(a)) {
    ancestor = v;
  } else if (auto* q = dynamic_cast<TOracleQuery*>(a)) {
    ancestor = q->Variables();
  } else if (auto* root = dynamic_cast<TComponent*>(a); root && FQuery && !FQuery->Name().empty()) {
    if (auto* q = dynamic_cast<TOracleQuery*>(root->FindComponent(FQuery->Name()))) ancestor = q->Variables();
  }
  // The last argument decides whether the property is written at all. When it is, the whole list
  // is stored, not just the differences, which fits ReadData replacing all variables.
  Filer->DefineBinaryProperty(
      "Data", [this](TStream* s) { ReadData(s); }, [this](TStream* s) { WriteData(s); }, DiffersFrom(ancestor));
}

void TVariables::WriteData(TStream* Stream) {
  WriteInt(Stream, StreamVersion);
  WriteInt(Stream, Count());
  for (Integer i = 0; i < Count(); ++i) {
    const TVariableData* v = Items(i);
    WriteInt(Stream, Integer(v->Name.size()));
    Stream->WriteString(v->Name);
    WriteInt(Stream, v->DataType);
    // Only element 0 is stored, even for a table. Length 0 means NULL, while an empty text still
    // has its zero and is stored with length 1, so the two stay apart.
    String value = StoredValue(v);
    WriteInt(Stream, Integer(value.size()));
    Stream->WriteString(value);
    WriteInt(Stream, v->IsPLSQLTable ? 1 : 0);
    if (v->IsPLSQLTable) {
      WriteInt(Stream, v->ArrayCount);
      // The text size goes out without its zero because SetArrayCount adds 1 again; 0 tells it to
      // keep the element size.
      WriteInt(Stream, IsTextType(v->DataType) ? v->BufferSize - 1 : 0);
    }
  }
}

void TVariables::ReadData(TStream* Stream) {
  Integer version = ReadInt(Stream);
  if (version > StreamVersion || version < 1) throw Exception("Invalid version of Query variables");
  if (!FQuery) throw Exception("Query variables without a query");
  // The old variables go only after the version has been accepted, so an unknown version leaves
  // the query as it was.
  FQuery->DeleteVariables();
  Integer count = ReadInt(Stream);
  for (Integer i = 0; i < count; ++i) {
    Integer nameLength = ReadInt(Stream);
    // Checking against the bytes left in the stream keeps a damaged length from asking for a huge
    // or negative string.
    if (nameLength < 0 || nameLength > Stream->Size() - Stream->Position()) throw EReadError("Stream read error");
    String name = Stream->ReadString(nameLength);
    Integer type = ReadInt(Stream);
    FQuery->DeclareVariable(name, type);
    TVariableData* v = Items(FQuery->VariableIndex(name));
    if (version >= 2) {
      Integer length = ReadInt(Stream);
      if (length < 0 || length > Stream->Size() - Stream->Position()) throw EReadError("Stream read error");
      if (length > 0) {
        // The bytes are read even for a complex variable, which ignores them, because the next
        // item starts right behind them.
        String value = Stream->ReadString(length);
        if (v->Complex) {
          // An object's address means nothing in another process.
        } else if (v->BufferSize == 0) {
          v->Data.assign(value.begin(), value.end());
          v->BufferSize = length;
          // Raw data may contain zeros and counts in full. For text the count stops at the stored
          // zero: "abc" arrives as 4 bytes, BufferSize becomes 4 and ActualLength 3.
          v->ActualLength = type == otLongRaw ? length : Integer(strnlen(value.data(), value.size()));
          v->Indicators[0] = 0;
        } else {
          // A stored value larger than the buffer is cut, never read past it.
          size_t n = std::min<size_t>(value.size(), size_t(v->BufferSize));
          std::memcpy(v->Buffer(), value.data(), n);
          // If the value filled the buffer, the zero overwrites the last byte; otherwise it goes
          // right behind the copied bytes.
          if (IsTextType(type)) v->Buffer()[std::min<size_t>(n, size_t(v->BufferSize) - 1)] = 0;
          v->ActualLength = Integer(n);
          v->Indicators[0] = 0;
        }
      }
    }
    // The version test comes first so that ReadInt is not run on older streams, where it would
    // swallow the start of the next variable.
    if (version >= 3 && ReadInt(Stream) == 1) {
      // The sizes are read in statements of their own, since C++ does not fix the order in which
      // call arguments are evaluated.
      Integer tableSize = ReadInt(Stream);
      Integer stringSize = ReadInt(Stream);
      FQuery->DeclarePLSQLTable(name, tableSize, stringSize);
    }
  }
}

bool TVariables::DiffersFrom(const TVariables* Ancestor) const {
  if (!Ancestor) return Count() > 0;
  if (Count() != Ancestor->Count()) return true;
  // Variables are compared by position, so the same ones in another order count as a difference.
  for (Integer i = 0; i < Count(); ++i) {
    const TVariableData* a = Items(i);
    const TVariableData* b = Ancestor->Items(i);
    if (a->Name != b->Name || a->DataType != b->DataType || a->IsNull(0) != b->IsNull(0) ||
        a->IsPLSQLTable != b->IsPLSQLTable)
      return true;
    if (a->IsPLSQLTable && (a->ArrayCount != b->ArrayCount || a->BufferSize != b->BufferSize)) return true;
    // Compares the stored form, so bytes left behind a text's zero do not matter.
    if (StoredValue(a) != StoredValue(b)) return true;
  }
  return false;
}

// ---------------------------------------------------------------------------

void FreeBuffer(TVariableData* Variable) {
  Variable->Data.clear();
  // clear() alone would keep the memory reserved. ArrayCount and the indicators are left for the
  // caller to set.
  Variable->Data.shrink_to_fit();
  Variable->BufferSize = 0;
}

void SetArrayCount(TVariableData* Variable, Integer Count, Integer StringSize, TOracleSession* Session) {
  if (Count < 1) Count = 1;
  // Nothing to change means the values survive. Past this line the indicators are rebuilt, so
  // every element becomes NULL.
  if (Count == Variable->ArrayCount && (StringSize <= 0 || StringSize == Variable->BufferSize - 1)) return;
  Variable->Indicators.assign(size_t(Count), -1);
  if (Variable->OwnsBuffer) {
    Integer size = Variable->BufferSize;
    if (Variable->DataType == otString || Variable->DataType == otCharZ) {
      Integer maxLength = Session ? Session->MaxVarcharSize() : 2000;
      // Caps the default size: 4001 becomes 2001 without a session. An explicit StringSize below
      // overrides the cap; 30 gives 31 bytes per element, so ten elements take 310.
      size = std::min(size, maxLength + 1);
    }
    if (StringSize > 0) size = StringSize + 1;
    FreeBuffer(Variable);
    // FreeBuffer has just reset BufferSize to 0, and Element() multiplies by it, so it must be set
    // again.
    Variable->BufferSize = size;
    Variable->Data.assign(size_t(size) * size_t(Count), 0);
  }
  Variable->ArrayCount = Count;
}

void VariantToBuffer(TVariableData* Variable, Integer Index, const Variant& Value, TOracleSession* Session) {
  TVariableData* v = Variable;
  if (Index < 0 || Index >= v->ArrayCount) throw Exception("Variable index out of range for " + v->Name);
  // NULL changes just the indicator and leaves the old bytes in place. A complex variable also
  // lets go of its object, without deleting it.
  if (VarIsEmpty(Value) || VarIsNull(Value)) {
    v->Indicators[size_t(Index)] = -1;
    if (v->Complex) v->Object = nullptr;
    return;
  }
  try {
    switch (v->DataType) {
      case otSubst:
      case otLong: {
        String text = Oracle::BoundText(Value.AsString(), Session);
        // Growing types hold a single value, so the buffer is replaced and Index plays no part:
        // "abc" gives BufferSize 4 and ActualLength 3.
        v->Data.assign(text.begin(), text.end());
        v->Data.push_back(0);
        v->BufferSize = Integer(v->Data.size());
        v->ActualLength = Integer(text.size());
        v->Indicators[0] = 0;
        break;
      }
      case otInteger: {
        Integer i = Value.AsInteger();
        // memcpy is used because elements lie in a plain byte array that promises no alignment for
        // the value's type.
        std::memcpy(v->Element(Index), &i, sizeof i);
        v->Indicators[size_t(Index)] = 0;
        break;
      }
      case otFloat: {
        double d = Value.AsDouble();
        std::memcpy(v->Element(Index), &d, sizeof d);
        v->Indicators[size_t(Index)] = 0;
        break;
      }
      case otString:
      case otLongString:
      case otCharZ: {
        String text = Oracle::BoundText(Value.AsString(), Session);
        // Longer text is cut without an error: a 31-byte element keeps 30 of 40 characters, then
        // the zero.
        size_t n = std::min(text.size(), size_t(std::max(v->BufferSize - 1, 0)));
        Byte* e = v->Element(Index);
        std::memcpy(e, text.data(), n);
        e[n] = 0;
        v->Indicators[size_t(Index)] = 0;
        break;
      }
      case otDate: {
        // A string is parsed, anything else is taken as a day number. Text that cannot be parsed
        // ends as the conversion error below, which names the variable.
        TDateTime d = VarIsStr(Value) ? StrToDateTime(Value.AsString()) : TDateTime(Value.AsDouble());
        // Without a session a zero date counts as NULL.
        bool zeroIsNull = !Session || Session->Preferences()->ZeroDateIsNull();
        if (d == 0 && zeroIsNull) {
          v->Indicators[size_t(Index)] = -1;
        } else {
          Oracle::DateTimeToOracleDate(d, v->Element(Index));
          v->Indicators[size_t(Index)] = 0;
        }
        break;
      }
      case otLongRaw: {
        String bytes;
        if (VarIsStr(Value)) {
          bytes = Value.AsString();
        } else if (VarIsArray(Value) && VarArrayDimCount(Value) == 1) {
          bytes = VarArrayToBytes(Value);
        } else {
          throw Exception("Only one-dimensional array of bytes allowed for " + v->Name);
        }
        // Raw bytes get neither BoundText nor a closing zero, so both lengths equal the number of
        // bytes.
        v->Data.assign(bytes.begin(), bytes.end());
        v->BufferSize = Integer(bytes.size());
        v->ActualLength = Integer(bytes.size());
        v->Indicators[0] = 0;
        break;
      }
      default:
        if (v->Complex) {
          // This plain Exception passes the handlers below, which catch only the two conversion
          // types, so its text reaches the caller unchanged.
          if (!IsIntegerVariant(Value)) throw Exception("Pass LongInt(Object) to complex variable " + v->Name);
          v->Object = reinterpret_cast<TObject*>(static_cast<NativeInt>(Value.AsInt64()));
          // Address 0 is accepted and means NULL.
          v->Indicators[0] = v->Object ? 0 : -1;
          break;
        }
        throw Exception("Unsupported variable type for " + v->Name);
    }
  } catch (const EVariantError&) {
    ConversionError(v);
  } catch (const EConvertError&) {
    ConversionError(v);
  }
}
