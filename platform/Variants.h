// Variant: a value of any of the class library's simple types, or an array of
// them.
//
// Construction is implicit from C++ values (int -> Integer, short -> Smallint,
// unsigned char -> Byte, Int64, float -> Single, double -> Double, Currency,
// bool -> Boolean, String / const char* -> String). Dates have no C++ type of
// their own: VarFromDateTime makes a Date variant. Extraction is explicit:
// AsInteger(), AsString(), ... or static_cast<Integer>(v); an impossible
// conversion raises EVariantTypeCastError
// "Could not convert variant of type (String) into type (Double)".
//
// Operators follow the class library: Null in arithmetic gives Null; `+` of
// two strings concatenates, a string with a number is converted to a number;
// Empty counts as 0 or ""; `/` gives a Double; Div and `%` work on integers.
// Comparisons: Null equals only Null and sorts before everything else; two
// strings compare by byte (ordinal) order.
#pragma once

#include "platform/SysUtils.h"

#include <initializer_list>
#include <memory>
#include <vector>

using TVarType = Word;

enum : TVarType {
  varEmpty = 0x0000,
  varNull = 0x0001,
  varSmallint = 0x0002,
  varInteger = 0x0003,
  varSingle = 0x0004,
  varDouble = 0x0005,
  varCurrency = 0x0006,
  varDate = 0x0007,
  varOleStr = 0x0008,
  varDispatch = 0x0009,
  varError = 0x000A,
  varBoolean = 0x000B,
  varVariant = 0x000C,
  varUnknown = 0x000D,
  varShortInt = 0x0010,
  varByte = 0x0011,
  varWord = 0x0012,
  varLongWord = 0x0013,
  varInt64 = 0x0014,
  varStrArg = 0x0048,
  varString = 0x0100,
  varAny = 0x0101,
  varTypeMask = 0x0FFF,
  varArray = 0x2000,
  varByRef = 0x4000,
};

enum TVariantRelationship { vrEqual, vrLessThan, vrGreaterThan, vrNotEqual };

struct TVarArrayBound {
  Integer ElementCount;
  Integer LowBound;
};

class Variant;
struct TVarArrayData;

class Variant {
public:
  Variant() = default;
  Variant(const Variant& other);
  Variant(Variant&& other) noexcept;
  Variant& operator=(const Variant& other);
  Variant& operator=(Variant&& other) noexcept;
  ~Variant();

  Variant(bool v) : FType(varBoolean) { FInt = v; }
  Variant(signed char v) : FType(varShortInt) { FInt = v; }
  Variant(unsigned char v) : FType(varByte) { FInt = v; }
  Variant(short v) : FType(varSmallint) { FInt = v; }
  Variant(unsigned short v) : FType(varWord) { FInt = v; }
  Variant(int v) : FType(varInteger) { FInt = v; }
  Variant(unsigned v) : FType(varLongWord) { FInt = v; }
  Variant(long v) : FType(varInt64) { FInt = v; }
  Variant(long long v) : FType(varInt64) { FInt = v; }
  Variant(unsigned long v) : FType(varInt64) { FInt = static_cast<Int64>(v); }
  Variant(unsigned long long v) : FType(varInt64) { FInt = static_cast<Int64>(v); }
  Variant(float v) : FType(varSingle) { FDouble = v; }
  Variant(double v) : FType(varDouble) { FDouble = v; }
  Variant(Currency v) : FType(varCurrency) { FInt = v.Scaled; }
  Variant(char v) : FType(varString), FString(1, v) {}
  Variant(const String& v) : FType(varString), FString(v) {}
  Variant(String&& v) : FType(varString), FString(std::move(v)) {}
  Variant(const char* v) : FType(varString), FString(v ? v : "") {}
  Variant(std::string_view v) : FType(varString), FString(v) {}
  // Pointers do not silently become Booleans.
  Variant(const void*) = delete;

  static Variant FromDateTime(TDateTime v);
  static Variant MakeNull();
  // A string of the automation string type (varOleStr); behaves as a String.
  static Variant FromOleStr(const String& v);

  TVarType VType() const { return FType; }
  bool IsEmpty() const { return FType == varEmpty; }
  bool IsNull() const { return FType == varNull; }
  bool IsArray() const { return (FType & varArray) != 0; }
  void Clear();

  // Typed extraction; EVariantTypeCastError when impossible.
  Integer AsInteger() const;
  Int64 AsInt64() const;
  Extended AsDouble() const;
  Currency AsCurrency() const;
  TDateTime AsDateTime() const;
  bool AsBoolean() const;
  String AsString() const;

  explicit operator bool() const { return AsBoolean(); }
  explicit operator Smallint() const;
  explicit operator Byte() const;
  explicit operator Word() const;
  explicit operator Integer() const { return AsInteger(); }
  explicit operator Int64() const { return AsInt64(); }
  explicit operator long long() const { return AsInt64(); }
  explicit operator unsigned() const;
  explicit operator float() const { return float(AsDouble()); }
  explicit operator double() const { return AsDouble(); }
  explicit operator Currency() const { return AsCurrency(); }
  explicit operator String() const { return AsString(); }

  // Elements of a one-dimensional array; EVariantBadIndexError outside the bounds.
  Variant& operator[](Integer Index);
  const Variant& operator[](Integer Index) const;

  Variant& operator+=(const Variant& b);
  Variant& operator-=(const Variant& b);
  Variant& operator*=(const Variant& b);
  Variant& operator/=(const Variant& b);

private:
  friend struct TVarArrayData;
  friend Variant VarArrayCreate(std::initializer_list<Integer> Bounds, TVarType VarType);
  friend Variant VarArrayCreate(const std::vector<Integer>& Bounds, TVarType VarType);
  friend TVarArrayData& VarArrayData(const Variant& V);

  TVarType FType = varEmpty;
  union {
    Int64 FInt = 0;  // integers, Boolean, Currency (scaled by 10000)
    double FDouble;  // Single, Double, Date
  };
  String FString;
  std::shared_ptr<TVarArrayData> FArray;  // deep-copied with the Variant
};

using OleVariant = Variant;

Variant Null();
Variant Unassigned();

TVarType VarType(const Variant& V);
bool VarIsType(const Variant& V, TVarType AVarType);
bool VarIsNull(const Variant& V);
bool VarIsEmpty(const Variant& V);
bool VarIsClear(const Variant& V);
bool VarIsArray(const Variant& V);
bool VarIsStr(const Variant& V);
bool VarIsNumeric(const Variant& V);  // integers and floats
bool VarIsOrdinal(const Variant& V);  // integers, Boolean
bool VarIsFloat(const Variant& V);    // Single, Double, Currency
void VarClear(Variant& V);
// "Integer", "String", ...; arrays as "Array Integer".
String VarTypeAsText(TVarType AVarType);
// Null and Empty give "".
String VarToStr(const Variant& V);
String VarToStrDef(const Variant& V, const String& ADefault);
Variant VarAsType(const Variant& V, TVarType AVarType);
Variant VarFromDateTime(TDateTime DateTime);
TDateTime VarToDateTime(const Variant& V);
TVariantRelationship VarCompareValue(const Variant& A, const Variant& B);
bool VarSameValue(const Variant& A, const Variant& B);

// Arrays. Bounds are (low, high) pairs per dimension.
Variant VarArrayCreate(std::initializer_list<Integer> Bounds, TVarType VarType);
Variant VarArrayCreate(const std::vector<Integer>& Bounds, TVarType VarType);
// A one-dimensional array of Variants with bounds 0 .. count-1.
Variant VarArrayOf(std::initializer_list<Variant> Values);
Variant VarArrayOf(const std::vector<Variant>& Values);
Integer VarArrayDimCount(const Variant& A);
Integer VarArrayLowBound(const Variant& A, Integer Dim);
Integer VarArrayHighBound(const Variant& A, Integer Dim);
Variant VarArrayGet(const Variant& A, std::initializer_list<Integer> Indices);
void VarArrayPut(Variant& A, const Variant& Value, std::initializer_list<Integer> Indices);
// Changes the high bound of the last dimension, keeping the elements.
void VarArrayRedim(Variant& A, Integer HighBound);
// Raw bytes as an array of Byte with bounds 0 .. length-1, and back (any
// one-dimensional array, elements from the low bound, each taken as a byte).
Variant VarArrayOfBytes(const String& Bytes);
String VarArrayToBytes(const Variant& A);

Variant operator+(const Variant& a, const Variant& b);
Variant operator-(const Variant& a, const Variant& b);
Variant operator*(const Variant& a, const Variant& b);
Variant operator/(const Variant& a, const Variant& b);
Variant operator%(const Variant& a, const Variant& b);
// Integer division (Pascal's div).
Variant VarIntDiv(const Variant& a, const Variant& b);
Variant operator-(const Variant& a);
// Booleans: logical; integers: bitwise.
Variant operator&(const Variant& a, const Variant& b);
Variant operator|(const Variant& a, const Variant& b);
Variant operator^(const Variant& a, const Variant& b);
Variant operator!(const Variant& a);

bool operator==(const Variant& a, const Variant& b);
bool operator<(const Variant& a, const Variant& b);
inline bool operator!=(const Variant& a, const Variant& b) { return !(a == b); }
inline bool operator>(const Variant& a, const Variant& b) { return b < a; }
inline bool operator<=(const Variant& a, const Variant& b) { return !(b < a); }
inline bool operator>=(const Variant& a, const Variant& b) { return !(a < b); }

// A Variant as a Format argument.
TVarRec ToVarRec(const Variant& V);
