/*
 * Implements a value that carries its type at run time: conversions, arrays, arithmetic and
 * comparison. A type code in FType decides which field holds the value: FInt for integers,
 * Booleans and scaled currency, FDouble for floats and dates, FString for text, FArray for arrays.
 * The As... methods are the base that the rest builds on, with VarAsType choosing among them by
 * target type. The operators first settle Null and arrays, then turn what is left into numbers
 * through Numeric and pick the result type from the operand kinds. Failures leave as exceptions
 * whose text names the source and target types.
 */
#include "platform/Variants.h"

#include <climits>
#include <cmath>

// Items is one flat list for any number of dimensions, with the last index varying fastest. Its
// length must equal the product of the ElementCount values in Bounds, since Offset checks an index
// only against Bounds.
struct TVarArrayData {
  TVarType ElementType = varVariant;
  std::vector<TVarArrayBound> Bounds;
  std::vector<Variant> Items;

  // Folds the indices into one position, dimension by dimension. With bounds 0..1 and 1..3, the
  // index (1, 2) gives k = 1 and off = 1, then k = 1 and off = 1 * 3 + 1 = 4. A wrong number of
  // indices raises the same error as an index out of range.
  std::size_t Offset(const Integer* idx, std::size_t count) const {
    if (count != Bounds.size()) throw EVariantBadIndexError("Variant or safe array index out of bounds");
    std::size_t off = 0;
    for (std::size_t d = 0; d < count; ++d) {
      Integer k = idx[d] - Bounds[d].LowBound;
      if (k < 0 || k >= Bounds[d].ElementCount)
        throw EVariantBadIndexError("Variant or safe array index out of bounds");
      off = off * std::size_t(Bounds[d].ElementCount) + std::size_t(k);
    }
    return off;
  }
};

// Hands out the array itself, not a copy, and it is writable even when V is const. The reference
// lasts only as long as V keeps this array, so it must not be held across an assignment to V or a
// Clear.
TVarArrayData& VarArrayData(const Variant& V) {
  if (!V.IsArray() || !V.FArray) throw EVariantError("Variant is not an array");
  return *V.FArray;
}

namespace {

[[noreturn]] void CastError(TVarType from, TVarType to) {
  throw EVariantTypeCastError("Could not convert variant of type (" + VarTypeAsText(from) + ") into type (" +
                              VarTypeAsText(to) + ")");
}

[[noreturn]] void OverflowError(TVarType from, TVarType to) {
  throw EVariantOverflowError("Overflow while converting variant of type (" + VarTypeAsText(from) +
                              ") into type (" + VarTypeAsText(to) + ")");
}

[[noreturn]] void InvalidOp() { throw EVariantInvalidOpError("Invalid variant operation"); }

bool IsIntegerType(TVarType t) {
  switch (t) {
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64: return true;
  }
  return false;
}

bool IsFloatType(TVarType t) { return t == varSingle || t == varDouble; }

// The default branch serves varInt64: its full range makes the caller's check pass for any Int64.
void RangeOf(TVarType t, Int64& lo, Int64& hi) {
  switch (t) {
    case varSmallint: lo = SHRT_MIN; hi = SHRT_MAX; break;
    case varInteger: lo = INT_MIN; hi = INT_MAX; break;
    case varShortInt: lo = SCHAR_MIN; hi = SCHAR_MAX; break;
    case varByte: lo = 0; hi = 255; break;
    case varWord: lo = 0; hi = 65535; break;
    case varLongWord: lo = 0; hi = 0xFFFFFFFFll; break;
    default: lo = INT64_MIN; hi = INT64_MAX;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Life cycle

Variant::Variant(const Variant& o) : FType(o.FType), FString(o.FString) {
  // FDouble is not copied by name here or in the moves and assignments below, which rely on FInt
  // and FDouble sharing storage.
  FInt = o.FInt;
  // The array is cloned, not shared, so writing an element through one variant leaves its copies
  // unchanged. Elements that are arrays themselves are cloned in the same way, which makes copying
  // cost as much as the whole content.
  if (o.FArray) FArray = std::make_shared<TVarArrayData>(*o.FArray);
}

Variant::Variant(Variant&& o) noexcept : FType(o.FType), FString(std::move(o.FString)), FArray(std::move(o.FArray)) {
  FInt = o.FInt;
  // FArray has been moved out, so the type code must go back to Empty. Otherwise the source would
  // still call itself an array with nothing behind it.
  o.FType = varEmpty;
  o.FInt = 0;
}

Variant& Variant::operator=(const Variant& o) {
  if (this != &o) {
    // Copying before touching the target has two effects: a failed allocation leaves the old value
    // in place, and v = v[0] works, because the element is already copied when the array that held
    // it is released.
    Variant copy(o);
    *this = std::move(copy);
  }
  return *this;
}

Variant& Variant::operator=(Variant&& o) noexcept {
  // Without this test a self-move would end with the variant set to Empty by the last two
  // assignments.
  if (this != &o) {
    FType = o.FType;
    FInt = o.FInt;
    FString = std::move(o.FString);
    FArray = std::move(o.FArray);
    o.FType = varEmpty;
    o.FInt = 0;
  }
  return *this;
}

Variant::~Variant() = default;

void Variant::Clear() {
  FType = varEmpty;
  FInt = 0;
  FString.clear();
  FArray.reset();
}

Variant Variant::FromDateTime(TDateTime v) {
  Variant r;
  r.FType = varDate;
  r.FDouble = v;
  return r;
}

Variant Variant::FromOleStr(const String& v) {
  Variant r(v);
  // Both string types keep their text in FString, so changing the type code is enough.
  r.FType = varOleStr;
  return r;
}

Variant Variant::MakeNull() {
  Variant r;
  r.FType = varNull;
  return r;
}

Variant Null() { return Variant::MakeNull(); }
Variant Unassigned() { return Variant(); }

// ---------------------------------------------------------------------------
// Conversions


Int64 Variant::AsInt64() const {
  if (IsIntegerType(FType)) return FInt;
  switch (FType) {
    case varEmpty: return 0;
    // True becomes -1, not 1, whatever non-zero value FInt holds. Arithmetic and comparison with
    // numbers depend on this.
    case varBoolean: return FInt ? -1 : 0;
    // Currency is kept as an integer of ten-thousandths: 27500 stands for 2.75 before Round.
    case varCurrency: return Round(double(FInt) / 10000.0);
    case varSingle:
    case varDouble:
    case varDate:
      // The limit lies a little below 2^63, about 9.223e18, so that the rounded value fits in
      // Int64. NaN needs the isfinite test, as it would pass the comparison with the limit.
      if (!std::isfinite(FDouble) || std::fabs(FDouble) >= 9.2e18) OverflowError(FType, varInt64);
      return Round(FDouble);
    case varString:
    case varOleStr: {
      Int64 i;
      // Integer text is tried first so that long numbers do not lose digits on a way through
      // floating point. Text such as "2.75" falls to the second attempt and is rounded, while text
      // for a number that is too large ends in the cast error, not in an overflow.
      if (TryStrToInt64(FString, i)) return i;
      Extended f;
      if (TryStrToFloat(FString, f) && std::fabs(f) < 9.2e18) return Round(f);
      CastError(FType, varInt64);
    }
  }
  CastError(FType, varInt64);
}

Integer Variant::AsInteger() const {
  Int64 v;
  try {
    v = AsInt64();
  } catch (const EVariantTypeCastError&) {
    // Raised again so that the message names Integer, which the caller asked for, and not the
    // Int64 used on the way.
    CastError(FType, varInteger);
  }
  if (v < INT_MIN || v > INT_MAX) OverflowError(FType, varInteger);
  return Integer(v);
}

Variant::operator Smallint() const {
  Int64 v = AsInt64();
  if (v < SHRT_MIN || v > SHRT_MAX) OverflowError(FType, varSmallint);
  return Smallint(v);
}

Variant::operator Byte() const {
  Int64 v = AsInt64();
  if (v < 0 || v > 255) OverflowError(FType, varByte);
  return Byte(v);
}

Variant::operator Word() const {
  Int64 v = AsInt64();
  if (v < 0 || v > 65535) OverflowError(FType, varWord);
  return Word(v);
}

Variant::operator unsigned() const {
  Int64 v = AsInt64();
  if (v < 0 || v > 0xFFFFFFFFll) OverflowError(FType, varLongWord);
  return unsigned(v);
}

Extended Variant::AsDouble() const {
  // Integers beyond 2^53 may lose their lowest digits here, which is why the integer paths of
  // arithmetic and comparison use AsInt64 instead.
  if (IsIntegerType(FType)) return double(FInt);
  switch (FType) {
    case varEmpty: return 0;
    case varBoolean: return FInt ? -1 : 0;
    case varCurrency: return double(FInt) / 10000.0;
    case varSingle:
    case varDouble:
    case varDate: return FDouble;
    case varString:
    case varOleStr: {
      Extended f;
      if (TryStrToFloat(FString, f)) return f;
      CastError(FType, varDouble);
    }
  }
  CastError(FType, varDouble);
}

Currency Variant::AsCurrency() const {
  // The scaled integer is passed on as it is, so a currency value never goes through floating
  // point and stays exact.
  if (FType == varCurrency) return Currency::FromScaled(FInt);
  Extended d;
  try {
    d = AsDouble();
  } catch (const EVariantTypeCastError&) {
    CastError(FType, varCurrency);
  }
  // Written as a negated "less than" so that NaN, for which the comparison is false, also counts
  // as overflow. The limit times 10000 is 9.2e18, which still fits the scaled Int64.
  if (!(std::fabs(d) < 9.2e14)) OverflowError(FType, varCurrency);
  return Currency(d);
}

TDateTime Variant::AsDateTime() const {
  // Text is read as a date first and only then as a plain number of days, so text that fits both
  // readings is taken as a date.
  if (FType == varString || FType == varOleStr) {
    TDateTime d;
    if (TryStrToDateTime(FString, d)) return d;
    Extended f;
    if (TryStrToFloat(FString, f)) return f;
    CastError(FType, varDate);
  }
  try {
    return AsDouble();
  } catch (const EVariantTypeCastError&) {
    CastError(FType, varDate);
  }
}

bool Variant::AsBoolean() const {
  switch (FType) {
    case varEmpty: return false;
    case varBoolean: return FInt != 0;
    case varString:
    case varOleStr: {
      bool b;
      if (TryStrToBool(FString, b)) return b;
      CastError(FType, varBoolean);
    }
    // AsDouble would refuse Null and arrays as well, but its message would name Double as the
    // target.
    case varNull: CastError(FType, varBoolean);
  }
  if (IsArray()) CastError(FType, varBoolean);
  return AsDouble() != 0;
}

String Variant::AsString() const {
  if (IsIntegerType(FType)) return IntToStr(FInt);
  switch (FType) {
    case varEmpty: return String();
    case varBoolean: return FInt ? "True" : "False";
    case varCurrency: return CurrToStr(Currency::FromScaled(FInt));
    // A Single is held in a double, where 0.1 reads as about 0.10000000149. Seven digits hide that
    // tail and give 0.1.
    case varSingle: return FloatToStrF(FDouble, ffGeneral, 7, 0);
    case varDouble: return FloatToStr(FDouble);
    case varDate:
      // A time without a day shows as the time alone.
      if (std::trunc(FDouble) == 0 && FDouble != 0) return TimeToStr(FDouble);
      return DateTimeToStr(FDouble);
    case varString:
    case varOleStr: return FString;
  }
  CastError(FType, varString);
}

// ---------------------------------------------------------------------------
// Arrays

Variant& Variant::operator[](Integer Index) {
  TVarArrayData& a = VarArrayData(*this);
  // One index fits only a one-dimensional array; for others Offset raises the bad-index error, and
  // VarArrayGet or VarArrayPut is needed.
  return a.Items[a.Offset(&Index, 1)];
}

const Variant& Variant::operator[](Integer Index) const {
  const TVarArrayData& a = VarArrayData(*this);
  return a.Items[a.Offset(&Index, 1)];
}

Variant VarArrayCreate(const std::vector<Integer>& Bounds, TVarType VarType) {
  // Bounds holds pairs of low and high: {0, 1, 1, 3} means 2 by 3 elements, so 6 items. Neither
  // Empty nor Null can be an element type.
  if (Bounds.empty() || Bounds.size() % 2 != 0 || VarType == varEmpty || VarType == varNull ||
      (VarType & (varArray | varByRef)) != 0)
    throw EVariantArrayCreateError("Error creating variant or safe array");
  auto data = std::make_shared<TVarArrayData>();
  data->ElementType = VarType;
  std::size_t total = 1;
  for (std::size_t i = 0; i < Bounds.size(); i += 2) {
    // Computed in Int64 because the difference of two Integer bounds can exceed Integer. A high
    // bound one below the low one is allowed and gives a dimension with no elements.
    Int64 count = Int64(Bounds[i + 1]) - Bounds[i] + 1;
    if (count < 0 || count > 0x10000000) throw EVariantArrayCreateError("Error creating variant or safe array");
    data->Bounds.push_back({Integer(count), Bounds[i]});
    total *= std::size_t(count);
    // Tested after each factor, not once at the end: both factors are then at most 2^28, so the
    // product stays within a 64-bit size_t.
    if (total > 0x10000000) throw EVariantArrayCreateError("Error creating variant or safe array");
  }
  // Elements start as zero in their own type, and a type that VarAsType cannot produce is refused
  // here. For the two string types the conversion would give "0", so the next lines replace it
  // with empty text.
  Variant init = VarType == varVariant ? Variant() : VarAsType(Variant(0), VarType);
  if (VarType == varString) init = Variant(String());
  if (VarType == varOleStr) init = Variant::FromOleStr(String());
  data->Items.assign(total, init);
  Variant r;
  r.FType = TVarType(varArray | VarType);
  r.FArray = std::move(data);
  return r;
}

Variant VarArrayCreate(std::initializer_list<Integer> Bounds, TVarType VarType) {
  return VarArrayCreate(std::vector<Integer>(Bounds), VarType);
}

Variant VarArrayOf(const std::vector<Variant>& Values) {
  // An empty list asks for the bounds 0 to -1 and so gives an array of length zero, not an error.
  Variant r = VarArrayCreate({0, Integer(Values.size()) - 1}, varVariant);
  for (std::size_t i = 0; i < Values.size(); ++i) r[Integer(i)] = Values[i];
  return r;
}

Variant VarArrayOf(std::initializer_list<Variant> Values) { return VarArrayOf(std::vector<Variant>(Values)); }

Integer VarArrayDimCount(const Variant& A) {
  return A.IsArray() ? Integer(VarArrayData(A).Bounds.size()) : 0;
}

namespace {

const TVarArrayBound& BoundOf(const Variant& A, Integer Dim) {
  const TVarArrayData& a = VarArrayData(A);
  // Dimensions are counted from 1, so the first one is Bounds[0].
  if (Dim < 1 || std::size_t(Dim) > a.Bounds.size())
    throw EVariantBadIndexError("Variant or safe array index out of bounds");
  return a.Bounds[std::size_t(Dim - 1)];
}

}  // namespace

Integer VarArrayLowBound(const Variant& A, Integer Dim) { return BoundOf(A, Dim).LowBound; }

Integer VarArrayHighBound(const Variant& A, Integer Dim) {
  const TVarArrayBound& b = BoundOf(A, Dim);
  // For an empty dimension this is one less than the low bound, so a loop from low to high does
  // not run at all.
  return b.LowBound + b.ElementCount - 1;
}

Variant VarArrayGet(const Variant& A, std::initializer_list<Integer> Indices) {
  const TVarArrayData& a = VarArrayData(A);
  return a.Items[a.Offset(Indices.begin(), Indices.size())];
}

void VarArrayPut(Variant& A, const Variant& Value, std::initializer_list<Integer> Indices) {
  TVarArrayData& a = VarArrayData(A);
  Variant& slot = a.Items[a.Offset(Indices.begin(), Indices.size())];
  // In a typed array the value is converted first, so a value that does not fit throws before the
  // slot changes.
  slot = a.ElementType == varVariant ? Value : VarAsType(Value, a.ElementType);
}

// Resizes the last dimension only, keeping the low bound and all elements whose index still
// exists. Growing 2 by 3 to 2 by 4 moves the element at zero-based position (1, 2) from 1 * 3 + 2
// = 5 to 1 * 4 + 2 = 6, which is why a plain resize of Items would not do for several dimensions.
void VarArrayRedim(Variant& A, Integer HighBound) {
  TVarArrayData& a = VarArrayData(A);
  TVarArrayBound& last = a.Bounds.back();
  Int64 count = Int64(HighBound) - last.LowBound + 1;
  if (count < 0 || count > 0x10000000) throw EVariantArrayCreateError("Error creating variant or safe array");
  // Elements are stored with the last index varying fastest: rebuild.
  std::size_t outer = 1;
  for (std::size_t d = 0; d + 1 < a.Bounds.size(); ++d) outer *= std::size_t(a.Bounds[d].ElementCount);
  std::size_t oldInner = std::size_t(last.ElementCount), newInner = std::size_t(count);
  Variant init = a.ElementType == varVariant ? Variant()
                 : a.ElementType == varString ? Variant(String())
                 : a.ElementType == varOleStr ? Variant::FromOleStr(String())
                                              : VarAsType(Variant(0), a.ElementType);
  std::vector<Variant> items(outer * newInner, init);
  for (std::size_t o = 0; o < outer; ++o)
    for (std::size_t i = 0; i < std::min(oldInner, newInner); ++i)
      items[o * newInner + i] = std::move(a.Items[o * oldInner + i]);
  // Items and ElementCount change only after the new list is complete, so a conversion or
  // allocation that throws leaves the array as it was.
  a.Items = std::move(items);
  last.ElementCount = Integer(count);
}

// ---------------------------------------------------------------------------
// Queries

TVarType VarType(const Variant& V) { return V.VType(); }
bool VarIsType(const Variant& V, TVarType AVarType) { return V.VType() == AVarType; }
bool VarIsNull(const Variant& V) { return V.IsNull(); }
bool VarIsEmpty(const Variant& V) { return V.IsEmpty(); }
bool VarIsClear(const Variant& V) { return V.IsEmpty(); }
bool VarIsArray(const Variant& V) { return V.IsArray(); }
bool VarIsStr(const Variant& V) { return V.VType() == varString || V.VType() == varOleStr; }
// A Boolean is ordinal but not numeric by VarIsNumeric. A date is neither ordinal, float nor
// numeric by these tests, though arithmetic accepts it.
bool VarIsOrdinal(const Variant& V) { return IsIntegerType(V.VType()) || V.VType() == varBoolean; }
bool VarIsFloat(const Variant& V) { return IsFloatType(V.VType()) || V.VType() == varCurrency; }
bool VarIsNumeric(const Variant& V) { return IsIntegerType(V.VType()) || VarIsFloat(V); }
void VarClear(Variant& V) { V.Clear(); }

// Splits the flags from the base type, so varArray combined with varInteger reads "Array Integer".
// A base type without a name is shown as hexadecimal digits after a dollar sign, which keeps error
// messages usable for any code.
String VarTypeAsText(TVarType AVarType) {
  String prefix;
  if (AVarType & varArray) prefix += "Array ";
  if (AVarType & varByRef) prefix += "ByRef ";
  const char* name;
  switch (AVarType & varTypeMask) {
    case varEmpty: name = "Empty"; break;
    case varNull: name = "Null"; break;
    case varSmallint: name = "Smallint"; break;
    case varInteger: name = "Integer"; break;
    case varSingle: name = "Single"; break;
    case varDouble: name = "Double"; break;
    case varCurrency: name = "Currency"; break;
    case varDate: name = "Date"; break;
    case varOleStr: name = "OleStr"; break;
    case varDispatch: name = "Dispatch"; break;
    case varError: name = "Error"; break;
    case varBoolean: name = "Boolean"; break;
    case varVariant: name = "Variant"; break;
    case varUnknown: name = "Unknown"; break;
    case varShortInt: name = "ShortInt"; break;
    case varByte: name = "Byte"; break;
    case varWord: name = "Word"; break;
    case varLongWord: name = "LongWord"; break;
    case varInt64: name = "Int64"; break;
    case varString: name = "String"; break;
    case varAny: name = "Any"; break;
    default: return prefix + "$" + IntToHex(Integer(AVarType & varTypeMask), 4);
  }
  return prefix + name;
}

String VarToStr(const Variant& V) { return VarToStrDef(V, String()); }

String VarToStrDef(const Variant& V, const String& ADefault) {
  // Null has to be caught here because AsString throws for it.
  if (V.IsNull() || V.IsEmpty()) return ADefault;
  return V.AsString();
}

Variant VarFromDateTime(TDateTime DateTime) { return Variant::FromDateTime(DateTime); }

TDateTime VarToDateTime(const Variant& V) { return V.AsDateTime(); }

// The order of the first tests matters. An array may be "converted" to its own type because
// equality is tested before arrays are refused, and Null passes to varVariant because that target
// is handled before Null is refused.
Variant VarAsType(const Variant& V, TVarType AVarType) {
  TVarType from = V.VType();
  if (from == AVarType) return V;
  if (V.IsArray() || (AVarType & (varArray | varByRef))) CastError(from, AVarType);
  if (AVarType == varEmpty) return Variant();
  if (AVarType == varNull) return Null();
  if (AVarType == varVariant) return V;
  if (from == varNull) CastError(from, AVarType);
  try {
    if (IsIntegerType(AVarType)) {
      Int64 v = V.AsInt64();
      Int64 lo, hi;
      RangeOf(AVarType, lo, hi);
      // The narrowing casts below lose nothing thanks to this check: 300 for varByte is above 255
      // and throws instead of becoming 44.
      if (v < lo || v > hi) OverflowError(from, AVarType);
      switch (AVarType) {
        case varSmallint: return Variant(short(v));
        case varInteger: return Variant(int(v));
        case varShortInt: return Variant(static_cast<signed char>(v));
        case varByte: return Variant(static_cast<unsigned char>(v));
        case varWord: return Variant(static_cast<unsigned short>(v));
        case varLongWord: return Variant(unsigned(v));
        default: return Variant(static_cast<long long>(v));
      }
    }
    switch (AVarType) {
      case varSingle: return Variant(float(V.AsDouble()));
      case varDouble: return Variant(V.AsDouble());
      case varCurrency: return Variant(V.AsCurrency());
      case varDate: return VarFromDateTime(V.AsDateTime());
      case varBoolean: return Variant(V.AsBoolean());
      case varString: return Variant(V.AsString());
      case varOleStr: return Variant::FromOleStr(V.AsString());
    }
  } catch (const EVariantTypeCastError&) {
    // The As... methods name their own target, such as Int64 on the way to Byte. Both handlers
    // raise the error again with the types of this call.
    CastError(from, AVarType);
  } catch (const EVariantOverflowError&) {
    OverflowError(from, AVarType);
  }
  CastError(from, AVarType);
}

TVarRec ToVarRec(const Variant& V) {
  TVarType t = V.VType();
  if (t == varInteger || t == varSmallint || t == varShortInt || t == varByte || t == varWord)
    return TVarRec(Integer(V.AsInt64()));
  // LongWord goes with Int64 since its upper half does not fit in an Integer.
  if (t == varLongWord || t == varInt64) return TVarRec(static_cast<long long>(V.AsInt64()));
  if (t == varSingle || t == varDouble) return TVarRec(V.AsDouble());
  if (t == varCurrency) return TVarRec(V.AsCurrency());
  // Whatever is left travels as text: strings, dates and Booleans in their AsString form, Empty
  // and Null through VarToStr's default. An array throws in AsString.
  return TVarRec(VarToStr(V));
}

// ---------------------------------------------------------------------------
// Arithmetic

namespace {

enum class TOpKind { Integer, Int64, Float, Currency, Date, String, Boolean };

// Picks the smallest result type: Integer when the value fits, else Int64. The wide flag keeps
// Int64 even for small values, so an Int64 operand does not shrink to Integer in the result.
Variant FromInt(Int64 v, bool wide) {
  if (!wide && v >= INT_MIN && v <= INT_MAX) return Variant(int(v));
  return Variant(static_cast<long long>(v));
}

// The text of a string operand as a number: an integer when it is one.
Variant StringAsNumber(const Variant& v) {
  Int64 i;
  if (TryStrToInt64(v.AsString(), i)) return FromInt(i, false);
  Extended f;
  if (TryStrToFloat(v.AsString(), f)) return Variant(f);
  CastError(varString, varDouble);
}

// Operand after the class library's rules: Empty is 0, Boolean is an integer
// (-1 / 0), a string is a number.
Variant Numeric(const Variant& v) {
  switch (v.VType()) {
    case varEmpty: return Variant(0);
    case varBoolean: return Variant(v.AsBoolean() ? -1 : 0);
    case varString:
    case varOleStr: return StringAsNumber(v);
  }
  if (v.IsArray()) InvalidOp();
  return v;
}

// Anything not listed counts as Integer, so callers must deal with Null, arrays and strings before
// asking.
TOpKind KindOf(TVarType t) {
  if (t == varCurrency) return TOpKind::Currency;
  if (t == varDate) return TOpKind::Date;
  if (IsFloatType(t)) return TOpKind::Float;
  if (t == varInt64 || t == varLongWord) return TOpKind::Int64;
  return TOpKind::Integer;
}


// Kinds are tested in the order Date, Float, Currency, integer, and the first one found in either
// operand decides the calculation. Null is tested ahead of arrays, so Null with an array gives
// Null, not an error.
Variant Arith(const Variant& a0, const Variant& b0, char op) {
  if (a0.IsNull() || b0.IsNull()) return Null();
  if (a0.IsArray() || b0.IsArray()) InvalidOp();
  if (op == '+') {
    TVarType ta = a0.VType(), tb = b0.VType();
    // Two strings (or a string and Empty) concatenate.
    if ((VarIsStr(a0) && (VarIsStr(b0) || tb == varEmpty)) || (ta == varEmpty && VarIsStr(b0)))
      return Variant(a0.AsString() + b0.AsString());
  }
  if (a0.VType() == varBoolean && b0.VType() == varBoolean && op != '/') {
    Int64 r = 0;
    // True counts as -1, so True + True is -2 and True * True is 1.
    Int64 x = a0.AsInt64(), y = b0.AsInt64();
    switch (op) {
      case '+': r = x + y; break;
      case '-': r = x - y; break;
      case '*': r = x * y; break;
    }
    return Variant(int(r));
  }
  Variant a = Numeric(a0), b = Numeric(b0);
  TOpKind ka = KindOf(a.VType()), kb = KindOf(b.VType());
  if (op == '/') {
    double y = b.AsDouble();
    // Checked by hand because C++ floating-point division would quietly give infinity or NaN. Zero
    // by zero and any other value by zero raise different exceptions. Integers divide as doubles,
    // so 7 / 2 is 3.5; VarIntDiv is the whole-number form.
    if (y == 0) {
      if (a.AsDouble() == 0) throw EInvalidOp("Invalid floating point operation");
      throw EZeroDivide("Floating point division by zero");
    }
    // Only a currency on the left uses Currency's own division; an integer divided by a currency
    // is computed in double.
    if (ka == TOpKind::Currency && kb != TOpKind::Float && kb != TOpKind::Date)
      return Variant(a.AsCurrency() / b.AsCurrency());
    return Variant(a.AsDouble() / y);
  }
  // Dates: date +/- number is a date, date - date a number of days.
  if (ka == TOpKind::Date || kb == TOpKind::Date) {
    double x = a.AsDouble(), y = b.AsDouble();
    switch (op) {
      case '+': return VarFromDateTime(x + y);
      case '-':
        if (ka == TOpKind::Date && kb == TOpKind::Date) return Variant(x - y);
        return VarFromDateTime(x - y);
      default: return Variant(x * y);
    }
  }
  if (ka == TOpKind::Float || kb == TOpKind::Float) {
    double x = a.AsDouble(), y = b.AsDouble();
    double r = op == '+' ? x + y : op == '-' ? x - y : x * y;
    // Single survives only when both operands are Single; a Single with an Integer gives a Double.
    if (a.VType() == varSingle && b.VType() == varSingle) return Variant(float(r));
    return Variant(r);
  }
  if (ka == TOpKind::Currency || kb == TOpKind::Currency) {
    Currency x = a.AsCurrency(), y = b.AsCurrency();
    return Variant(op == '+' ? x + y : op == '-' ? x - y : x * y);
  }
  Int64 x = a.AsInt64(), y = b.AsInt64(), r;
  bool overflow = op == '+'   ? __builtin_add_overflow(x, y, &r)
                  : op == '-' ? __builtin_sub_overflow(x, y, &r)
                              : __builtin_mul_overflow(x, y, &r);
  // An Int64 overflow does not throw: the operation is done again in double, so the result is
  // approximate and changes type.
  if (overflow) {
    double fx = double(x), fy = double(y);
    return Variant(op == '+' ? fx + fy : op == '-' ? fx - fy : fx * fy);
  }
  return FromInt(r, ka == TOpKind::Int64 || kb == TOpKind::Int64);
}

Variant IntOp(const Variant& a0, const Variant& b0, char op) {
  if (a0.IsNull() || b0.IsNull()) return Null();
  if (a0.IsArray() || b0.IsArray()) InvalidOp();
  Variant a = Numeric(a0), b = Numeric(b0);
  bool wide = KindOf(a.VType()) == TOpKind::Int64 || KindOf(b.VType()) == TOpKind::Int64;
  // Fractions are rounded before the division, not after: 7.6 div 2 becomes 8 div 2, which is 4.
  Int64 x = a.AsInt64(), y = b.AsInt64();
  return FromInt(op == 'd' ? Div(x, y) : Mod(x, y), wide);
}

Variant Logic(const Variant& a, const Variant& b, char op) {
  if (a.IsNull() || b.IsNull()) return Null();
  if (a.IsArray() || b.IsArray()) InvalidOp();
  // One Boolean is enough to make the operation logical, with the other operand read by AsBoolean:
  // True & 2 is True. Without a Boolean it works on bits, so 6 & 3 is 2.
  if (a.VType() == varBoolean || b.VType() == varBoolean) {
    bool x = a.AsBoolean(), y = b.AsBoolean();
    return Variant(op == '&' ? (x && y) : op == '|' ? (x || y) : (x != y));
  }
  Variant na = Numeric(a), nb = Numeric(b);
  bool wide = KindOf(na.VType()) == TOpKind::Int64 || KindOf(nb.VType()) == TOpKind::Int64;
  Int64 x = na.AsInt64(), y = nb.AsInt64();
  return FromInt(op == '&' ? (x & y) : op == '|' ? (x | y) : (x ^ y), wide);
}

}  // namespace

Variant operator+(const Variant& a, const Variant& b) { return Arith(a, b, '+'); }
Variant operator-(const Variant& a, const Variant& b) { return Arith(a, b, '-'); }
Variant operator*(const Variant& a, const Variant& b) { return Arith(a, b, '*'); }
Variant operator/(const Variant& a, const Variant& b) { return Arith(a, b, '/'); }
Variant operator%(const Variant& a, const Variant& b) { return IntOp(a, b, 'm'); }
Variant VarIntDiv(const Variant& a, const Variant& b) { return IntOp(a, b, 'd'); }
Variant operator&(const Variant& a, const Variant& b) { return Logic(a, b, '&'); }
Variant operator|(const Variant& a, const Variant& b) { return Logic(a, b, '|'); }
Variant operator^(const Variant& a, const Variant& b) { return Logic(a, b, '^'); }

Variant operator-(const Variant& a) {
  if (a.IsNull()) return a;
  if (a.IsArray()) InvalidOp();
  Variant n = Numeric(a);
  switch (KindOf(n.VType())) {
    case TOpKind::Float: return n.VType() == varSingle ? Variant(-float(n.AsDouble())) : Variant(-n.AsDouble());
    case TOpKind::Date: return VarFromDateTime(-n.AsDouble());
    case TOpKind::Currency: return Variant(-n.AsCurrency());
    default: {
      Int64 v = n.AsInt64();
      // The lowest Int64 has no positive counterpart in Int64, so its negation is returned as a
      // double.
      if (v == INT64_MIN) return Variant(-double(v));
      return FromInt(-v, KindOf(n.VType()) == TOpKind::Int64);
    }
  }
}

Variant operator!(const Variant& a) {
  if (a.IsNull()) return a;
  if (a.IsArray()) InvalidOp();
  if (a.VType() == varBoolean) return Variant(!a.AsBoolean());
  Variant n = Numeric(a);
  // For anything but a Boolean this flips the bits: !5 is -6, and !Empty is -1 because Empty
  // counts as 0.
  return FromInt(~n.AsInt64(), KindOf(n.VType()) == TOpKind::Int64);
}

// The compound forms go through the binary operators, so they can change the variant's type: an
// Integer 2 after /= 4 holds the Double 0.5, and a Null operand makes the result Null.
Variant& Variant::operator+=(const Variant& b) { return *this = *this + b; }
Variant& Variant::operator-=(const Variant& b) { return *this = *this - b; }
Variant& Variant::operator*=(const Variant& b) { return *this = *this * b; }
Variant& Variant::operator/=(const Variant& b) { return *this = *this / b; }

// ---------------------------------------------------------------------------
// Comparison

namespace {

// Two values that are numbers already.
TVariantRelationship CompareNumbers(const Variant& a, const Variant& b) {
  auto rel = [](int c) { return c < 0 ? vrLessThan : c > 0 ? vrGreaterThan : vrEqual; };
  TOpKind ka = KindOf(a.VType()), kb = KindOf(b.VType());
  if ((ka == TOpKind::Integer || ka == TOpKind::Int64) && (kb == TOpKind::Integer || kb == TOpKind::Int64)) {
    // Whole numbers compare as Int64, because large neighbours could become equal once turned into
    // doubles.
    Int64 x = a.AsInt64(), y = b.AsInt64();
    return x < y ? vrLessThan : x > y ? vrGreaterThan : vrEqual;
  }
  if (ka == TOpKind::Currency && kb == TOpKind::Currency) return rel(a.AsCurrency() < b.AsCurrency() ? -1 : a.AsCurrency() > b.AsCurrency() ? 1 : 0);
  double x = a.AsDouble(), y = b.AsDouble();
  // With NaN on either side the answer is vrNotEqual, so both == and < give false.
  if (std::isnan(x) || std::isnan(y)) return vrNotEqual;
  return x < y ? vrLessThan : x > y ? vrGreaterThan : vrEqual;
}

}  // namespace

TVariantRelationship VarCompareValue(const Variant& A, const Variant& B) {
  if (A.IsArray() || B.IsArray()) InvalidOp();
  // Unlike in arithmetic, Null does not spread here: it equals Null and sorts below every other
  // value that is not an array. Arrays are refused first, even against Null.
  if (A.IsNull() || B.IsNull()) {
    if (A.IsNull() && B.IsNull()) return vrEqual;
    return A.IsNull() ? vrLessThan : vrGreaterThan;
  }
  TVarType ta = A.VType(), tb = B.VType();
  auto rel = [](int c) { return c < 0 ? vrLessThan : c > 0 ? vrGreaterThan : vrEqual; };
  bool sa = VarIsStr(A) || ta == varEmpty, sb = VarIsStr(B) || tb == varEmpty;
  // Ordinal order; locale order is the caller's choice (AnsiCompareStr).
  if (sa && sb) return rel(CompareStr(A.AsString(), B.AsString()));
  // Two Booleans compare as 0 and 1, so False is less than True. Against a number True is -1, as
  // Numeric makes it, and is then less than 0.
  if (ta == varBoolean && tb == varBoolean) return rel(int(A.AsBoolean()) - int(B.AsBoolean()));
  // Numbers compare as they are; only texts, Booleans and Empty are made numbers first (in copies).
  auto isNumber = [](TVarType t) { return t != varEmpty && t != varBoolean && t != varString && t != varOleStr; };
  if (isNumber(ta) && isNumber(tb)) return CompareNumbers(A, B);
  Variant a, b;
  try {
    // "10" against 9 compares as numbers and is greater, while "abc" against 9 fails in Numeric
    // and is compared with the text "9".
    a = Numeric(A);
    b = Numeric(B);
  } catch (const EVariantTypeCastError&) {
    // Text that is no number: compare as text.
    return rel(CompareStr(A.AsString(), B.AsString()));
  }
  return CompareNumbers(a, b);
}

bool VarSameValue(const Variant& A, const Variant& B) { return VarCompareValue(A, B) == vrEqual; }

bool operator==(const Variant& a, const Variant& b) {
  if (a.IsArray() || b.IsArray()) InvalidOp();
  return VarCompareValue(a, b) == vrEqual;
}

bool operator<(const Variant& a, const Variant& b) { return VarCompareValue(a, b) == vrLessThan; }

// ---------------------------------------------------------------------------
// Byte arrays

Variant VarArrayOfBytes(const String& Bytes) {
  Variant r = VarArrayCreate({0, Integer(Bytes.size()) - 1}, varByte);
  TVarArrayData& a = VarArrayData(r);
  // The cast keeps bytes above 127 in the range 128 to 255 where char is signed; as negative
  // numbers they would not suit a Byte element.
  for (std::size_t i = 0; i < Bytes.size(); ++i) a.Items[i] = Variant(static_cast<unsigned char>(Bytes[i]));
  return r;
}

String VarArrayToBytes(const Variant& A) {
  const TVarArrayData& a = VarArrayData(A);
  if (a.Bounds.size() != 1) throw EVariantError("Variant is not a one-dimensional array");
  String r;
  r.reserve(a.Items.size());
  // Each element is converted on its own, so an Integer array works as long as its values lie in 0
  // to 255; 300 raises the overflow error. The low bound plays no part in the result.
  for (const Variant& v : a.Items) r += char(static_cast<Byte>(v));
  return r;
}
