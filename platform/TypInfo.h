// The object root, class references and run-time type information: published
// properties, published methods and published fields of each class.
#pragma once

#include "platform/System.h"
#include "platform/Variants.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

class TObject;
class TComponent;
class TCollection;
class TCollectionItem;
struct TClassInfo;
struct TTypeInfo;
struct TPropInfo;
struct TMethod;

// A class reference: the address of the class's static description.
using TClass = const TClassInfo*;
using TComponentClass = TClass;
using TPersistentClass = TClass;
using TCollectionItemClass = TClass;
using PTypeInfo = const TTypeInfo*;
using PPropInfo = const TPropInfo*;

// ---------------------------------------------------------------------------
// Sets over a plain enumeration (at most 64 members).
template <class E>
class TSet {
public:
  constexpr TSet() = default;
  constexpr TSet(std::initializer_list<E> items) {
    for (E e : items) FBits |= Bit(e);
  }
  static constexpr TSet FromInt(UInt64 bits) {
    TSet s;
    s.FBits = bits;
    return s;
  }
  constexpr UInt64 ToInt() const { return FBits; }
  constexpr bool Contains(E e) const { return (FBits & Bit(e)) != 0; }
  constexpr bool Empty() const { return FBits == 0; }
  constexpr TSet& Include(E e) { FBits |= Bit(e); return *this; }
  constexpr TSet& Exclude(E e) { FBits &= ~Bit(e); return *this; }
  constexpr TSet& operator<<(E e) { return Include(e); }
  constexpr TSet& operator>>(E e) { return Exclude(e); }
  constexpr TSet& Clear() { FBits = 0; return *this; }
  friend constexpr TSet operator+(TSet a, TSet b) { return FromInt(a.FBits | b.FBits); }
  friend constexpr TSet operator-(TSet a, TSet b) { return FromInt(a.FBits & ~b.FBits); }
  friend constexpr TSet operator*(TSet a, TSet b) { return FromInt(a.FBits & b.FBits); }
  TSet& operator+=(TSet b) { FBits |= b.FBits; return *this; }
  TSet& operator-=(TSet b) { FBits &= ~b.FBits; return *this; }
  TSet& operator*=(TSet b) { FBits &= b.FBits; return *this; }
  friend constexpr bool operator==(TSet a, TSet b) { return a.FBits == b.FBits; }
  // a <= b: every member of a is in b.
  friend constexpr bool operator<=(TSet a, TSet b) { return (a.FBits & ~b.FBits) == 0; }

private:
  static constexpr UInt64 Bit(E e) {
    auto n = static_cast<UInt64>(e);
    return n < 64 ? UInt64(1) << n : 0;
  }
  UInt64 FBits = 0;
};

template <class T>
struct IsTSet : std::false_type {};
template <class E>
struct IsTSet<TSet<E>> : std::true_type {
  using Element = E;
};

// ---------------------------------------------------------------------------
// Type information.
enum TTypeKind {
  tkUnknown, tkInteger, tkChar, tkEnumeration, tkFloat, tkString, tkSet, tkClass, tkMethod,
  tkWChar, tkLString, tkWString, tkVariant, tkArray, tkRecord, tkInterface, tkInt64, tkDynArray
};
using TTypeKinds = TSet<TTypeKind>;
inline const TTypeKinds tkAny = TTypeKinds::FromInt(~UInt64(0));
inline const TTypeKinds tkProperties = TTypeKinds::FromInt(~UInt64(0)) - TTypeKinds{tkArray, tkRecord, tkInterface, tkDynArray};
inline const TTypeKinds tkMethods{tkMethod};

struct TTypeInfo {
  TTypeKind Kind = tkUnknown;
  String Name;
  Int64 MinValue = 0;
  Int64 MaxValue = 0;
  std::vector<String> EnumNames;        // enumerations: names by ordinal
  PTypeInfo CompType = nullptr;         // sets: the element type
  TClass ClassType = nullptr;           // classes: the class
  const std::type_info* Signature = nullptr;  // methods: the call signature
};

// Type information of an enumeration from its members' names, given as one
// comma-separated text (as the VELTRANE_ENUM macros stringify them).
TTypeInfo MakeEnumTypeInfo(const char* name, const char* commaNames);

// Declares a plain enumeration together with its type information:
//   VELTRANE_ENUM(TAlign, alNone, alTop, alBottom);
#define VELTRANE_ENUM(Name, ...)                                                       \
  enum Name { __VA_ARGS__ };                                                           \
  inline PTypeInfo VeltraneEnumInfo(Name*) {                                           \
    static const TTypeInfo info = MakeEnumTypeInfo(#Name, #__VA_ARGS__);               \
    return &info;                                                                      \
  }
// Type information for an enumeration declared elsewhere (members from 0 in order).
#define VELTRANE_ENUM_NAMES(Name, ...)                                                 \
  inline PTypeInfo VeltraneEnumInfo(Name*) {                                           \
    static const TTypeInfo info = MakeEnumTypeInfo(#Name, #__VA_ARGS__);               \
    return &info;                                                                      \
  }

PTypeInfo BooleanTypeInfo();
PTypeInfo CharTypeInfo();
PTypeInfo IntegerTypeInfo(const char* name, Int64 minValue, Int64 maxValue);
PTypeInfo Int64TypeInfo();
PTypeInfo FloatTypeInfo(const char* name);
PTypeInfo StringTypeInfo();
PTypeInfo VariantTypeInfo();

// ---------------------------------------------------------------------------
// Untyped method pointer: what an event property holds, seen from outside.
struct TMethod {
  std::shared_ptr<const void> Code;     // a std::function of the signature below
  const std::type_info* Signature = nullptr;
  TObject* Data = nullptr;              // the object the method was bound to
  String Name;                          // the method's published name, when known
  std::string Key;                      // identifies the member function bound
  bool Assigned() const { return Code != nullptr; }
  bool operator==(const TMethod& o) const;
};

// A method pointer: a callable plus the object and method it was bound from.
template <class Sig>
class TMethodEvent;

template <class R, class... A>
class TMethodEvent<R(A...)> {
public:
  using Function = std::function<R(A...)>;

  TMethodEvent() = default;
  TMethodEvent(std::nullptr_t) {}
  template <class T, class U>
    requires std::is_base_of_v<U, T>
  TMethodEvent(T* obj, R (U::*method)(A...), String name = String())
      : FCode(std::make_shared<Function>([obj, method](A... a) -> R {
          return (obj->*method)(std::forward<A>(a)...);
        })),
        FName(std::move(name)),
        FKey(reinterpret_cast<const char*>(&method), sizeof(method)) {
    if constexpr (std::is_convertible_v<T*, TObject*>) FData = obj;
  }
  // Any callable; it compares equal only to copies of itself.
  template <class F>
    requires(!std::is_same_v<std::decay_t<F>, TMethodEvent> && !std::is_same_v<std::decay_t<F>, TMethod> &&
             !std::is_same_v<std::decay_t<F>, std::nullptr_t> && std::is_invocable_r_v<R, F&, A...>)
  TMethodEvent(F f) : FCode(std::make_shared<Function>(std::move(f))) {}
  // From an untyped method pointer; a signature mismatch raises EInvalidCast.
  explicit TMethodEvent(const TMethod& m);

  R operator()(A... a) const {
    if (!FCode) {
      if constexpr (std::is_void_v<R>) return;
      else return R();
    }
    return (*FCode)(std::forward<A>(a)...);
  }
  bool Assigned() const { return FCode != nullptr; }
  explicit operator bool() const { return Assigned(); }
  bool operator==(std::nullptr_t) const { return !FCode; }
  bool operator==(const TMethodEvent& o) const {
    if (!FCode || !o.FCode) return !FCode && !o.FCode;
    if (FCode == o.FCode) return true;
    return !FKey.empty() && FKey == o.FKey && FData == o.FData;
  }
  TObject* Data() const { return FData; }
  const String& Name() const { return FName; }
  const std::string& Key() const { return FKey; }

  TMethod ToMethod() const {
    TMethod m;
    if (!FCode) return m;
    m.Code = FCode;
    m.Signature = &typeid(R(A...));
    m.Data = FData;
    m.Name = FName;
    m.Key = FKey;
    return m;
  }

private:
  std::shared_ptr<const Function> FCode;
  TObject* FData = nullptr;
  String FName;
  std::string FKey;
};

template <class T, class U, class R, class... A>
TMethodEvent(T*, R (U::*)(A...), String = String()) -> TMethodEvent<R(A...)>;

template <class Sig>
bool Assigned(const TMethodEvent<Sig>& e) { return e.Assigned(); }

[[noreturn]] void RaiseMethodCastError(const TMethod& m, const std::type_info& wanted);

template <class R, class... A>
TMethodEvent<R(A...)>::TMethodEvent(const TMethod& m) {
  if (!m.Code) return;
  if (!m.Signature || *m.Signature != typeid(R(A...))) RaiseMethodCastError(m, typeid(R(A...)));
  FCode = std::static_pointer_cast<const Function>(m.Code);
  FData = m.Data;
  FName = m.Name;
  FKey = m.Key;
}

class TObject;
using TNotifyEvent = TMethodEvent<void(TObject*)>;

// ---------------------------------------------------------------------------
// Published property, method and field descriptions.
struct TPropInfo {
  String Name;
  PTypeInfo PropType = nullptr;
  TClass Owner = nullptr;               // the class that published it
  // The value the writer leaves out; NoDefault when every value is written.
  static constexpr Int64 NoDefault = INT64_MIN;
  Int64 Default = NoDefault;
  bool StoredConst = true;
  std::function<bool(TObject*)> StoredProc;
  // Accessors; only those of the property's kind are set.
  std::function<Int64(TObject*)> GetOrd;
  std::function<void(TObject*, Int64)> SetOrd;
  std::function<double(TObject*)> GetFloat;
  std::function<void(TObject*, double)> SetFloat;
  std::function<String(TObject*)> GetStr;
  std::function<void(TObject*, const String&)> SetStr;
  std::function<TObject*(TObject*)> GetObj;
  std::function<void(TObject*, TObject*)> SetObj;
  std::function<TMethod(TObject*)> GetMeth;
  std::function<void(TObject*, const TMethod&)> SetMeth;
  // Integer properties whose values have names (colours, cursors): how the
  // form descriptions spell them.
  std::function<bool(const String&, Int64&)> IdentToInt;
  std::function<bool(Int64, String&)> IntToIdent;
  std::function<Variant(TObject*)> GetVariant;
  std::function<void(TObject*, const Variant&)> SetVariant;
  // The same, type-erased (a Variant behind the pointers), for older callers.
  std::function<std::shared_ptr<void>(TObject*)> GetVar;
  std::function<void(TObject*, const void*)> SetVar;

  TTypeKind Kind() const { return PropType ? PropType->Kind : tkUnknown; }
  bool IsWritable() const;
  bool IsStored(TObject* instance) const;
};

// A named integer value (clRed, crHourGlass).
struct TIdentMapEntry {
  Int64 Value;
  const char* Name;
};
bool IdentToInt(const String& ident, Int64& value, const TIdentMapEntry* map, size_t count);
bool IntToIdent(Int64 value, String& ident, const TIdentMapEntry* map, size_t count);

struct TMethodInfo {
  String Name;
  const std::type_info* Signature = nullptr;
  std::string Key;
  std::function<TMethod(TObject*)> Bind;
};

struct TFieldInfo {
  String Name;
  TClass FieldClass = nullptr;
  std::function<TObject*(TObject*)> Get;
  // Stores the object when it is of the field's class; answers whether it did.
  std::function<bool(TObject*, TObject*)> Set;
};

template <class T>
class TPublisher;

namespace typinfo_detail {
// The class that declares the Notification a component class T runs, its own or an ancestor's; nullptr
// for a class that is not a component. The derived struct only names the protected member.
template <class T>
struct NotificationPeek : T {
  using T::Notification;
};
template <class M>
struct MemberClass;
template <class R, class C, class... A>
struct MemberClass<R (C::*)(A...)> {
  using Type = C;
};
template <class T>
TClass NotificationClassOf() {
  if constexpr (requires { &T::FreeNotification; })
    return MemberClass<decltype(&NotificationPeek<T>::Notification)>::Type::StaticClass();
  else return nullptr;
}
}  // namespace typinfo_detail

// The static description of a class; `TClass` points at one.
struct TClassInfo {
  using PublishFn = void (*)(TClassInfo&);
  TClassInfo(const char* name, TClass parent, PublishFn publish, TObject* (*newDefault)(),
             TObject* (*newOwned)(TComponent*), TObject* (*newItem)(TCollection*));
  TClassInfo(const TClassInfo&) = delete;

  String Name;
  TClass Parent;

  String ClassName() const { return Name; }
  TClass ClassParent() const { return Parent; }
  bool InheritsFrom(TClass ancestor) const;
  bool CanCreate() const { return FNewDefault || FNewOwned || FNewItem; }
  // Virtual constructors. Each raises EComponentError / EInvalidCast when the
  // class cannot be created that way.
  TComponent* Create(TComponent* owner) const;
  TObject* NewInstance() const;
  TCollectionItem* CreateItem(TCollection* collection) const;

  // Published members, the ancestors' first (a republished one takes its
  // ancestor's place).
  const std::vector<const TPropInfo*>& Properties() const;
  const std::vector<const TMethodInfo*>& Methods() const;
  const std::vector<const TFieldInfo*>& Fields() const;
  const TPropInfo* FindProperty(const String& name) const;
  const TMethodInfo* FindMethod(const String& name) const;
  const TFieldInfo* FindField(const String& name) const;

  // The C++ type described; for a component class, the class whose Notification its components run
  // (the nearest that declares one).
  const std::type_info& Type() const {
    Ensure();
    return *OwnType;
  }
  TClass NotificationClass() const {
    Ensure();
    return OwnNotificationClass;
  }

  // Filled by the class's publisher.
  const std::type_info* OwnType = &typeid(void);
  TClass OwnNotificationClass = nullptr;
  std::vector<std::unique_ptr<TPropInfo>> OwnProps;
  std::vector<std::unique_ptr<TMethodInfo>> OwnMethods;
  std::vector<std::unique_ptr<TFieldInfo>> OwnFields;

private:
  void Ensure() const;
  PublishFn FPublish;
  TObject* (*FNewDefault)();
  TObject* (*FNewOwned)(TComponent*);
  TObject* (*FNewItem)(TCollection*);
  mutable std::once_flag FOnce;
  mutable std::vector<const TPropInfo*> FAllProps;
  mutable std::vector<const TMethodInfo*> FAllMethods;
  mutable std::vector<const TFieldInfo*> FAllFields;
};

// ---------------------------------------------------------------------------
// The root of every class.
class TObject {
public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;

  static TClass StaticClass();
  virtual TClass ClassType() const { return StaticClass(); }
  String ClassName() const;
  TClass ClassParent() const;
  bool InheritsFrom(TClass ancestor) const;
  bool ClassNameIs(const String& name) const;
  // BeforeDestruction, then `delete`. An exception from BeforeDestruction
  // reaches the caller and the object stays.
  void Free();
  // `delete` also runs BeforeDestruction first, as the class library's
  // destructor protocol does, so that what it tells others sees the complete
  // object; an exception from it there is dropped (nothing may leave a delete).
  void operator delete(TObject* obj, std::destroying_delete_t);
  // How the memory of a destroyed object goes back: a class whose operator new
  // takes instances from a store of its own names the function that returns
  // them there; nullptr gives them to the heap.
  using TInstanceRelease = void (*)(void* memory);
  virtual TInstanceRelease InstanceRelease() const { return nullptr; }
  virtual void AfterConstruction() {}
  virtual void BeforeDestruction() {}

  // Published method by name bound to this object; unassigned when absent.
  TMethod MethodAddress(const String& name) const;
  // Published name of a method bound to this object; empty when not found.
  String MethodName(const TMethod& method) const;
  TObject* FieldAddress(const String& name) const;
};

// Called for every object `delete` (or Free) releases, after its destructors
// and before its memory goes: the object is gone, its address is for identity
// only. One hook for the process; nullptr removes it. An error it raises is dropped.
using TObjectFreedHook = void (*)(TObject* obj);
void SetObjectFreedHook(TObjectFreedHook hook);

inline void FreeObject(TObject* obj) {
  if (obj) obj->Free();
}

// ---------------------------------------------------------------------------
// Mapping of C++ value types to property kinds.
namespace typinfo_detail {
enum Category { catOrd, catFloat, catStr, catObj, catMeth, catVar };

template <class V, class = void>
struct Traits;  // no support for this property type

template <>
struct Traits<bool> {
  static constexpr Category Cat = catOrd;
  static PTypeInfo Info() { return BooleanTypeInfo(); }
  static Int64 ToOrd(bool v) { return v ? 1 : 0; }
  static bool FromOrd(Int64 v) { return v != 0; }
};
template <>
struct Traits<char> {
  static constexpr Category Cat = catOrd;
  static PTypeInfo Info() { return CharTypeInfo(); }
  static Int64 ToOrd(char v) { return static_cast<unsigned char>(v); }
  static char FromOrd(Int64 v) { return static_cast<char>(v); }
};
template <class V>
struct Traits<V, std::enable_if_t<std::is_integral_v<V> && !std::is_same_v<V, bool> && !std::is_same_v<V, char>>> {
  static constexpr Category Cat = catOrd;
  static PTypeInfo Info() {
    if constexpr (sizeof(V) == 8) return Int64TypeInfo();
    else if constexpr (std::is_signed_v<V>)
      return IntegerTypeInfo(sizeof(V) == 4 ? "Integer" : sizeof(V) == 2 ? "Smallint" : "ShortInt",
                             std::numeric_limits<V>::min(), std::numeric_limits<V>::max());
    else
      return IntegerTypeInfo(sizeof(V) == 4 ? "Cardinal" : sizeof(V) == 2 ? "Word" : "Byte", 0,
                             std::numeric_limits<V>::max());
  }
  static Int64 ToOrd(V v) { return static_cast<Int64>(v); }
  static V FromOrd(Int64 v) { return static_cast<V>(v); }
};
template <class V>
struct Traits<V, std::enable_if_t<std::is_enum_v<V>>> {
  static constexpr Category Cat = catOrd;
  static PTypeInfo Info() { return VeltraneEnumInfo(static_cast<V*>(nullptr)); }
  static Int64 ToOrd(V v) { return static_cast<Int64>(v); }
  static V FromOrd(Int64 v) { return static_cast<V>(v); }
};
PTypeInfo MakeSetTypeInfo(PTypeInfo element);
template <class E>
struct Traits<TSet<E>> {
  static constexpr Category Cat = catOrd;
  static PTypeInfo Info() {
    static PTypeInfo info = MakeSetTypeInfo(Traits<E>::Info());
    return info;
  }
  static Int64 ToOrd(TSet<E> v) { return static_cast<Int64>(v.ToInt()); }
  static TSet<E> FromOrd(Int64 v) { return TSet<E>::FromInt(static_cast<UInt64>(v)); }
};
template <class V>
struct Traits<V, std::enable_if_t<std::is_floating_point_v<V>>> {
  static constexpr Category Cat = catFloat;
  static PTypeInfo Info() { return FloatTypeInfo(sizeof(V) == 4 ? "Single" : "Double"); }
};
template <>
struct Traits<String> {
  static constexpr Category Cat = catStr;
  static PTypeInfo Info() { return StringTypeInfo(); }
};
template <>
struct Traits<Variant> {
  static constexpr Category Cat = catVar;
  static PTypeInfo Info() { return VariantTypeInfo(); }
};
PTypeInfo MakeClassTypeInfo(TClass cls);
template <class C>
struct Traits<C*, std::enable_if_t<std::is_base_of_v<TObject, C>>> {
  static constexpr Category Cat = catObj;
  static PTypeInfo Info() {
    static PTypeInfo info = MakeClassTypeInfo(C::StaticClass());
    return info;
  }
};
PTypeInfo MakeMethodTypeInfo(const std::type_info& sig);
template <class Sig>
struct Traits<TMethodEvent<Sig>> {
  static constexpr Category Cat = catMeth;
  static PTypeInfo Info() {
    static PTypeInfo info = MakeMethodTypeInfo(typeid(Sig));
    return info;
  }
};

template <class T, class S, class V>
void CallSetter(const S& setter, T* obj, V&& value) {
  if constexpr (std::is_member_object_pointer_v<S>) obj->*setter = std::forward<V>(value);
  else std::invoke(setter, obj, std::forward<V>(value));
}

template <class T>
T* Cast(TObject* o) { return static_cast<T*>(o); }
}  // namespace typinfo_detail

// Fluent tail of a property registration.
template <class T>
class TPropBuilder {
public:
  explicit TPropBuilder(TPropInfo& p) : FProp(p) {}
  // The value the writer leaves out (ordinal kinds; floats and strings leave
  // out 0 and '' by themselves).
  template <class V>
  TPropBuilder& Default(V v) {
    if constexpr (IsTSet<V>::value) FProp.Default = static_cast<Int64>(v.ToInt());
    else FProp.Default = static_cast<Int64>(v);
    return *this;
  }
  TPropBuilder& NoDefault() { FProp.Default = TPropInfo::NoDefault; return *this; }
  // Names of integer values, used by the form descriptions.
  template <size_t N>
  TPropBuilder& Idents(const TIdentMapEntry (&map)[N]) {
    const TIdentMapEntry* m = map;
    FProp.IdentToInt = [m](const String& s, Int64& v) { return IdentToInt(s, v, m, N); };
    FProp.IntToIdent = [m](Int64 v, String& s) { return IntToIdent(v, s, m, N); };
    return *this;
  }
  TPropBuilder& Idents(std::function<bool(const String&, Int64&)> identToInt,
                       std::function<bool(Int64, String&)> intToIdent) {
    FProp.IdentToInt = std::move(identToInt);
    FProp.IntToIdent = std::move(intToIdent);
    return *this;
  }
  TPropBuilder& Stored(bool stored) { FProp.StoredConst = stored; return *this; }
  // A member function or a callable taking T* that answers whether to store.
  template <class F>
    requires(!std::is_same_v<F, bool>)
  TPropBuilder& Stored(F f) {
    FProp.StoredConst = true;
    FProp.StoredProc = [f](TObject* o) { return static_cast<bool>(std::invoke(f, static_cast<T*>(o))); };
    return *this;
  }

private:
  TPropInfo& FProp;
};

// Collects the published members of class T; used in the IMPLEMENT_CLASS body.
template <class T>
class TPublisher {
public:
  explicit TPublisher(TClassInfo& info) : FInfo(info) {
    info.OwnType = &typeid(T);
    info.OwnNotificationClass = typinfo_detail::NotificationClassOf<T>();
  }

  // Getter: member function, data member or callable taking T*. Setter: the
  // same, or nullptr for a read-only property.
  template <class G, class S>
  TPropBuilder<T> Prop(const char* name, G getter, S setter) {
    using namespace typinfo_detail;
    using V = std::decay_t<std::invoke_result_t<G, T*>>;
    using Tr = Traits<V>;
    auto p = std::make_unique<TPropInfo>();
    p->Name = name;
    p->PropType = Tr::Info();
    p->Owner = &FInfo;
    constexpr bool ro = std::is_same_v<S, std::nullptr_t>;
    if constexpr (Tr::Cat == catOrd) {
      p->GetOrd = [getter](TObject* o) { return Tr::ToOrd(std::invoke(getter, Self(o))); };
      if constexpr (!ro) p->SetOrd = [setter](TObject* o, Int64 v) { CallSetter(setter, Self(o), Tr::FromOrd(v)); };
    } else if constexpr (Tr::Cat == catFloat) {
      p->GetFloat = [getter](TObject* o) { return static_cast<double>(std::invoke(getter, Self(o))); };
      if constexpr (!ro) p->SetFloat = [setter](TObject* o, double v) { CallSetter(setter, Self(o), static_cast<V>(v)); };
    } else if constexpr (Tr::Cat == catStr) {
      p->GetStr = [getter](TObject* o) { return String(std::invoke(getter, Self(o))); };
      if constexpr (!ro) p->SetStr = [setter](TObject* o, const String& v) { CallSetter(setter, Self(o), v); };
    } else if constexpr (Tr::Cat == catObj) {
      using C = std::remove_pointer_t<V>;
      p->GetObj = [getter](TObject* o) -> TObject* { return std::invoke(getter, Self(o)); };
      if constexpr (!ro)
        p->SetObj = [setter](TObject* o, TObject* v) {
          C* c = dynamic_cast<C*>(v);
          if (v && !c) RaiseObjectPropCastError(v, C::StaticClass());
          CallSetter(setter, Self(o), c);
        };
    } else if constexpr (Tr::Cat == catVar) {
      p->GetVariant = [getter](TObject* o) { return Variant(std::invoke(getter, Self(o))); };
      p->GetVar = [getter](TObject* o) {
        return std::shared_ptr<void>(std::make_shared<Variant>(std::invoke(getter, Self(o))));
      };
      if constexpr (!ro) {
        p->SetVariant = [setter](TObject* o, const Variant& v) { CallSetter(setter, Self(o), v); };
        p->SetVar = [setter](TObject* o, const void* v) { CallSetter(setter, Self(o), *static_cast<const Variant*>(v)); };
      }
    } else if constexpr (Tr::Cat == catMeth) {
      p->GetMeth = [getter](TObject* o) { return std::invoke(getter, Self(o)).ToMethod(); };
      if constexpr (!ro) p->SetMeth = [setter](TObject* o, const TMethod& m) { CallSetter(setter, Self(o), V(m)); };
    }
    return Add(std::move(p));
  }
  // A data member read and written directly.
  template <class M>
  TPropBuilder<T> Prop(const char* name, M T::*field) {
    return Prop(name, field, field);
  }
  // A published method, bound by name from form descriptions.
  template <class U, class R, class... A>
    requires std::is_base_of_v<U, T>
  void Method(const char* name, R (U::*method)(A...)) {
    auto m = std::make_unique<TMethodInfo>();
    m->Name = name;
    m->Signature = &typeid(R(A...));
    m->Key.assign(reinterpret_cast<const char*>(&method), sizeof(method));
    String n = name;
    m->Bind = [method, n](TObject* o) { return TMethodEvent<R(A...)>(Self(o), method, n).ToMethod(); };
    FInfo.OwnMethods.push_back(std::move(m));
  }
  // A published field: set to the owned component of the same name.
  template <class C>
  void Field(const char* name, C* T::*field) {
    auto f = std::make_unique<TFieldInfo>();
    f->Name = name;
    f->FieldClass = C::StaticClass();
    f->Get = [field](TObject* o) -> TObject* { return Self(o)->*field; };
    f->Set = [field](TObject* o, TObject* v) {
      C* c = dynamic_cast<C*>(v);
      if (v && !c) return false;
      Self(o)->*field = c;
      return true;
    };
    FInfo.OwnFields.push_back(std::move(f));
  }

private:
  static T* Self(TObject* o) { return static_cast<T*>(o); }
  [[noreturn]] static void RaiseObjectPropCastError(TObject* v, TClass wanted);
  TPropBuilder<T> Add(std::unique_ptr<TPropInfo> p) {
    TPropInfo& ref = *p;
    FInfo.OwnProps.push_back(std::move(p));
    return TPropBuilder<T>(ref);
  }
  TClassInfo& FInfo;
};

[[noreturn]] void RaiseObjectCastError(TObject* value, TClass wanted);
template <class T>
void TPublisher<T>::RaiseObjectPropCastError(TObject* v, TClass wanted) {
  RaiseObjectCastError(v, wanted);
}

namespace typinfo_detail {
template <class T>
TObject* NewDefault() {
  if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>) return new T();
  else return nullptr;
}
template <class T>
constexpr auto NewDefaultFn() -> TObject* (*)() {
  if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>) return &NewDefault<T>;
  else return nullptr;
}
template <class T>
constexpr auto NewOwnedFn() -> TObject* (*)(TComponent*) {
  if constexpr (std::is_constructible_v<T, TComponent*> && !std::is_abstract_v<T> &&
                std::is_base_of_v<TComponent, T>)
    return [](TComponent* owner) -> TObject* { return new T(owner); };
  else return nullptr;
}
template <class T>
constexpr auto NewItemFn() -> TObject* (*)(TCollection*) {
  if constexpr (std::is_constructible_v<T, TCollection*> && !std::is_abstract_v<T> &&
                !std::is_constructible_v<T, TComponent*>)
    return [](TCollection* c) -> TObject* { return new T(c); };
  else return nullptr;
}
void AutoRegisterClass(TClass cls);
}  // namespace typinfo_detail

// In a class body: its class reference and `inherited`.
#define DECLARE_CLASS(Name, Parent)                                  \
public:                                                             \
  using inherited = Parent;                                          \
  static TClass StaticClass();                                       \
  TClass ClassType() const override { return StaticClass(); }        \
  static void Publish(TPublisher<Name>& P);                          \
                                                                     \
public:

// In the class's source file, followed by the body that publishes members:
//   IMPLEMENT_CLASS(TButton, p) { p.Prop("Caption", &TButton::GetCaption, &TButton::SetCaption); }
#define IMPLEMENT_CLASS(Name, P)                                                           \
  TClass Name::StaticClass() {                                                             \
    static const TClassInfo info(                                                          \
        #Name, Name::inherited::StaticClass(),                                             \
        [](TClassInfo& ci) {                                                               \
          TPublisher<Name> pub(ci);                                                        \
          Name::Publish(pub);                                                              \
        },                                                                                 \
        typinfo_detail::NewDefaultFn<Name>(), typinfo_detail::NewOwnedFn<Name>(),          \
        typinfo_detail::NewItemFn<Name>());                                                \
    return &info;                                                                          \
  }                                                                                        \
  [[maybe_unused]] static const bool VeltraneRegistered_##Name =                           \
      (typinfo_detail::AutoRegisterClass(Name::StaticClass()), true);                      \
  void Name::Publish([[maybe_unused]] TPublisher<Name>& P)

// ---------------------------------------------------------------------------
// Run-time type information functions.

// Identifiers (class, property, method and component names) compare without
// regard to ASCII case.
bool SameIdent(const String& a, const String& b);
const TPropInfo* GetPropInfo(TObject* instance, const String& propName, TTypeKinds kinds = tkAny);
const TPropInfo* GetPropInfo(TClass cls, const String& propName, TTypeKinds kinds = tkAny);
std::vector<const TPropInfo*> GetPropList(TObject* instance, TTypeKinds kinds = tkAny);
std::vector<const TPropInfo*> GetPropList(TClass cls, TTypeKinds kinds = tkAny);
bool IsPublishedProp(TObject* instance, const String& propName);
bool IsStoredProp(TObject* instance, const TPropInfo* prop);
bool PropIsType(TObject* instance, const String& propName, TTypeKind kind);
TTypeKind PropType(TObject* instance, const String& propName);

String GetEnumName(PTypeInfo typeInfo, Int64 value);
// -1 when the name is not a member; compared without regard to case.
Integer GetEnumValue(PTypeInfo typeInfo, const String& name);
// Set text as "[a,b]" (brackets optional) and back.
String SetToString(const TPropInfo* prop, Int64 value, bool brackets = false);
Int64 StringToSet(const TPropInfo* prop, const String& value);
String SetToString(PTypeInfo setType, Int64 value, bool brackets = false);
Int64 StringToSet(PTypeInfo setType, const String& value);

// The accessors raise EPropertyError when the property is missing and
// EPropertyConvertError when it is of another kind or read-only.
Int64 GetOrdProp(TObject* instance, const TPropInfo* prop);
Int64 GetOrdProp(TObject* instance, const String& propName);
void SetOrdProp(TObject* instance, const TPropInfo* prop, Int64 value);
void SetOrdProp(TObject* instance, const String& propName, Int64 value);
String GetEnumProp(TObject* instance, const String& propName);
void SetEnumProp(TObject* instance, const String& propName, const String& value);
String GetSetProp(TObject* instance, const String& propName, bool brackets = false);
void SetSetProp(TObject* instance, const String& propName, const String& value);
Int64 GetInt64Prop(TObject* instance, const TPropInfo* prop);
void SetInt64Prop(TObject* instance, const TPropInfo* prop, Int64 value);
String GetStrProp(TObject* instance, const TPropInfo* prop);
String GetStrProp(TObject* instance, const String& propName);
void SetStrProp(TObject* instance, const TPropInfo* prop, const String& value);
void SetStrProp(TObject* instance, const String& propName, const String& value);
double GetFloatProp(TObject* instance, const TPropInfo* prop);
double GetFloatProp(TObject* instance, const String& propName);
void SetFloatProp(TObject* instance, const TPropInfo* prop, double value);
void SetFloatProp(TObject* instance, const String& propName, double value);
TObject* GetObjectProp(TObject* instance, const TPropInfo* prop, TClass minClass = nullptr);
TObject* GetObjectProp(TObject* instance, const String& propName, TClass minClass = nullptr);
void SetObjectProp(TObject* instance, const TPropInfo* prop, TObject* value);
void SetObjectProp(TObject* instance, const String& propName, TObject* value);
TClass GetObjectPropClass(TObject* instance, const String& propName);
TMethod GetMethodProp(TObject* instance, const TPropInfo* prop);
TMethod GetMethodProp(TObject* instance, const String& propName);
void SetMethodProp(TObject* instance, const TPropInfo* prop, const TMethod& value);
void SetMethodProp(TObject* instance, const String& propName, const TMethod& value);

Variant GetVariantProp(TObject* instance, const TPropInfo* prop);
void SetVariantProp(TObject* instance, const TPropInfo* prop, const Variant& value);
// Any property as a Variant: ordinals as Integer (Int64 when wide),
// enumerations and sets as their names when PreferStrings, floats as Double,
// strings as String; objects and methods raise EPropertyConvertError.
Variant GetPropValue(TObject* instance, const String& propName, bool preferStrings = true);
// The reverse: a String names an enumeration member or a set; ordinals also
// take numbers and Booleans.
void SetPropValue(TObject* instance, const String& propName, const Variant& value);

// Property value as text, the form descriptions' spelling for enumerations,
// sets and booleans; objects and methods by name.
String GetPropText(TObject* instance, const TPropInfo* prop);
void SetPropText(TObject* instance, const TPropInfo* prop, const String& value);

// Class registry.
void RegisterClass(TClass cls);
void RegisterClasses(std::initializer_list<TClass> classes);
void UnRegisterClass(TClass cls);
// nullptr when no class of that name is registered (compared without regard to case).
TClass GetClass(const String& name);
// Raises EClassNotFound "Class %s not found".
TClass FindClass(const String& name);
