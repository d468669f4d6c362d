/*
 * Describes types and classes at run time and uses the descriptions to read and write properties
 * by name, as ordinals, text or variants. A class description collects its published members on
 * first use and merges them with those of its parent; the property functions look up an entry
 * there, check its kind and setter, and then call its accessor. A registry guarded by a mutex
 * finds classes by name. The destruction of objects is handled here as well, in a fixed order:
 * BeforeDestruction, destructor, hook, release of the memory. Lookups of members, classes and
 * enumeration names ignore ASCII case.
 */
#include "platform/TypInfo.h"

#include <atomic>

#include "platform/Classes.h"

#include <cxxabi.h>
#include <map>

// ---------------------------------------------------------------------------
// Type information

TTypeInfo MakeEnumTypeInfo(const char* name, const char* commaNames) {
  // The position of a name in the list becomes its ordinal, so this fits enumerations that count
  // up from 0 without gaps. "naAdd, naAddFirst" gives the names at 0 and 1 and a MaxValue of 1.
  TTypeInfo ti;
  ti.Kind = tkEnumeration;
  ti.Name = name;
  String cur;
  auto flush = [&] {
    size_t b = cur.find_first_not_of(" \t\r\n");
    size_t e = cur.find_last_not_of(" \t\r\n");
    // An empty piece is kept as an empty name, since dropping it would shift the ordinals of the
    // names after it.
    ti.EnumNames.push_back(b == String::npos ? String() : cur.substr(b, e - b + 1));
    cur.clear();
  };
  for (const char* p = commaNames; *p; ++p) {
    if (*p == ',') flush();
    else cur += *p;
  }
  // No comma follows the last name, so it has to be stored here.
  flush();
  ti.MinValue = 0;
  ti.MaxValue = static_cast<Int64>(ti.EnumNames.size()) - 1;
  return ti;
}

PTypeInfo BooleanTypeInfo() {
  // There must be one Boolean description only, because GetPropValue recognises a Boolean property
  // by this address.
  static const TTypeInfo ti = [] {
    TTypeInfo t = MakeEnumTypeInfo("Boolean", "False,True");
    return t;
  }();
  return &ti;
}

PTypeInfo CharTypeInfo() {
  static const TTypeInfo ti{tkChar, "Char", 0, 255};
  return &ti;
}

PTypeInfo IntegerTypeInfo(const char* name, Int64 minValue, Int64 maxValue) {
  // One description is kept for each name, made under the lock because several threads may ask at
  // once. The first call for a name fixes its range; later calls get the same entry and their
  // limits are not looked at. The pointers stay valid as the map grows.
  static std::mutex mu;
  static std::map<String, std::unique_ptr<TTypeInfo>> infos;
  std::lock_guard<std::mutex> lock(mu);
  auto& slot = infos[name];
  if (!slot) slot.reset(new TTypeInfo{tkInteger, name, minValue, maxValue});
  return slot.get();
}

PTypeInfo Int64TypeInfo() {
  static const TTypeInfo ti{tkInt64, "Int64", INT64_MIN, INT64_MAX};
  return &ti;
}

PTypeInfo FloatTypeInfo(const char* name) {
  static const TTypeInfo dbl{tkFloat, "Double"};
  static const TTypeInfo sgl{tkFloat, "Single"};
  // The comparison is exact, and any name other than "Single" gets the Double description.
  return String(name) == "Single" ? &sgl : &dbl;
}

PTypeInfo StringTypeInfo() {
  static const TTypeInfo ti{tkLString, "String"};
  return &ti;
}

PTypeInfo VariantTypeInfo() {
  static const TTypeInfo ti{tkVariant, "Variant"};
  return &ti;
}

namespace typinfo_detail {
PTypeInfo MakeSetTypeInfo(PTypeInfo element) {
  auto* ti = new TTypeInfo;  // lives as long as the program, like all type information
  ti->Kind = tkSet;
  ti->Name = "set of " + element->Name;
  ti->CompType = element;
  return ti;
}
// Makes a new description on each call, so two of them can describe the same class at different
// addresses. ClassType is what tells whether they mean the same class.
PTypeInfo MakeClassTypeInfo(TClass cls) {
  auto* ti = new TTypeInfo;
  ti->Kind = tkClass;
  ti->Name = cls->Name;
  ti->ClassType = cls;
  return ti;
}
PTypeInfo MakeMethodTypeInfo(const std::type_info& sig) {
  auto* ti = new TTypeInfo;
  ti->Kind = tkMethod;
  ti->Name = "TMethod";
  // Keeping the address is enough, since type_info objects last until the program ends.
  ti->Signature = &sig;
  return ti;
}
}  // namespace typinfo_detail

// Turns a C++ type name into readable text for error messages. The demangler allocates its result
// with malloc, hence the free, which also accepts nullptr. If demangling fails, the raw name is
// used.
static String Demangle(const std::type_info& t) {
  int status = 0;
  char* d = abi::__cxa_demangle(t.name(), nullptr, nullptr, &status);
  String r = status == 0 && d ? String(d) : String(t.name());
  std::free(d);
  return r;
}

void RaiseMethodCastError(const TMethod& m, const std::type_info& wanted) {
  throw EInvalidCast("Method " + (m.Name.empty() ? String("(unnamed)") : m.Name) + " of type " +
                     (m.Signature ? Demangle(*m.Signature) : String("?")) + " cannot be assigned to an event of type " +
                     Demangle(wanted));
}

void RaiseObjectCastError(TObject* value, TClass wanted) {
  throw EInvalidCast("Invalid class typecast: a " + value->ClassName() + " is not a " + wanted->Name);
}

// Two unassigned methods are equal, and an unassigned one never equals an assigned one. Otherwise
// the same Code is enough. Failing that, the same non-empty Key on the same object counts, so that
// two separate bindings of one published method still compare equal.
bool TMethod::operator==(const TMethod& o) const {
  if (!Code || !o.Code) return !Code && !o.Code;
  if (Code == o.Code) return true;
  return !Key.empty() && Key == o.Key && Data == o.Data;
}

// The first matching entry wins. Without a match value is left untouched, so the caller has to
// look at the result.
bool IdentToInt(const String& ident, Int64& value, const TIdentMapEntry* map, size_t count) {
  for (size_t i = 0; i < count; ++i)
    if (SameIdent(ident, map[i].Name)) {
      value = map[i].Value;
      return true;
    }
  return false;
}

// Where several names share a value, the one listed first in the map is returned, so the preferred
// name belongs first.
bool IntToIdent(Int64 value, String& ident, const TIdentMapEntry* map, size_t count) {
  for (size_t i = 0; i < count; ++i)
    if (map[i].Value == value) {
      ident = map[i].Name;
      return true;
    }
  return false;
}

// A property is read-only when the setter for its kind is empty. Each group of kinds has its own
// setter, and a kind not listed here counts as read-only.
bool TPropInfo::IsWritable() const {
  switch (Kind()) {
    case tkInteger: case tkChar: case tkEnumeration: case tkSet: case tkInt64: case tkWChar:
      return static_cast<bool>(SetOrd);
    case tkFloat: return static_cast<bool>(SetFloat);
    case tkString: case tkLString: case tkWString: return static_cast<bool>(SetStr);
    case tkClass: return static_cast<bool>(SetObj);
    case tkMethod: return static_cast<bool>(SetMeth);
    case tkVariant: return static_cast<bool>(SetVariant);
    default: return false;
  }
}

// A constant false decides the matter before the function is asked. Without a function the
// property counts as stored.
bool TPropInfo::IsStored(TObject* instance) const {
  if (!StoredConst) return false;
  return StoredProc ? StoredProc(instance) : true;
}

// Folds only a to z, by subtracting 32 (97 for a becomes 65 for A), so the result does not depend
// on the locale. Bytes above 127 must match exactly, and unsigned char keeps them out of the range
// tests.
bool SameIdent(const String& a, const String& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x -= 32;
    if (y >= 'a' && y <= 'z') y -= 32;
    if (x != y) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Class descriptions

TClassInfo::TClassInfo(const char* name, TClass parent, PublishFn publish, TObject* (*newDefault)(),
                       TObject* (*newOwned)(TComponent*), TObject* (*newItem)(TCollection*))
    : Name(name), Parent(parent), FPublish(publish), FNewDefault(newDefault), FNewOwned(newOwned), FNewItem(newItem) {}

// A class counts as its own ancestor. A null ancestor gives false, because the loop stops before
// comparing with nullptr.
bool TClassInfo::InheritsFrom(TClass ancestor) const {
  for (TClass c = this; c; c = c->Parent)
    if (c == ancestor) return true;
  return false;
}

TComponent* TClassInfo::Create(TComponent* owner) const {
  // Only classes registered with an owner-taking factory can be made this way; the others raise an
  // exception rather than return nullptr.
  if (!FNewOwned) throw EComponentError("Cannot create an instance of " + Name + " with an owner");
  auto* c = static_cast<TComponent*>(FNewOwned(owner));
  // Called after the constructor has finished, so a virtual override runs on the complete object.
  // NewInstance and CreateItem keep the same order.
  c->AfterConstruction();
  return c;
}

TObject* TClassInfo::NewInstance() const {
  if (!FNewDefault) throw EInvalidCast("Cannot create an instance of " + Name);
  TObject* o = FNewDefault();
  o->AfterConstruction();
  return o;
}

TCollectionItem* TClassInfo::CreateItem(TCollection* collection) const {
  if (!FNewItem) throw EInvalidCast("Cannot create an instance of " + Name + " in a collection");
  auto* item = static_cast<TCollectionItem*>(FNewItem(collection));
  item->AfterConstruction();
  return item;
}

// Adds a class's own entries to the inherited ones. An entry with a known name takes over the
// place of the inherited one, and new names go to the end: Left, Top merged with Top, Color gives
// Left, the new Top, Color. The list holds pointers into own, whose entries must therefore stay
// alive.
template <class P>
static void MergeByName(std::vector<const P*>& all, const std::vector<std::unique_ptr<P>>& own) {
  for (const auto& p : own) {
    bool replaced = false;
    for (auto& q : all)
      if (SameIdent(q->Name, p->Name)) {
        q = p.get();
        replaced = true;
        break;
      }
    if (!replaced) all.push_back(p.get());
  }
}

void TClassInfo::Ensure() const {
  // Runs once for each class, at the first lookup, even with several threads. The publish function
  // must not ask for the lists of its own class, since that would enter the same call_once again
  // and never finish. If it throws, the next lookup tries again.
  std::call_once(FOnce, [this] {
    auto* self = const_cast<TClassInfo*>(this);
    // Fills the Own lists, so it has to come before the merging below.
    if (FPublish) FPublish(*self);
    if (Parent) {
      // Asking the parent completes the parent's lists first, and so on up to the root. Own
      // entries are merged afterwards so that they can replace inherited ones.
      FAllProps = Parent->Properties();
      FAllMethods = Parent->Methods();
      FAllFields = Parent->Fields();
    }
    MergeByName(FAllProps, OwnProps);
    MergeByName(FAllMethods, OwnMethods);
    MergeByName(FAllFields, OwnFields);
  });
}

const std::vector<const TPropInfo*>& TClassInfo::Properties() const {
  Ensure();
  return FAllProps;
}
const std::vector<const TMethodInfo*>& TClassInfo::Methods() const {
  Ensure();
  return FAllMethods;
}
const std::vector<const TFieldInfo*>& TClassInfo::Fields() const {
  Ensure();
  return FAllFields;
}

// A linear search in list order. Since merging replaces entries of the same name, a lookup finds
// the most derived declaration.
template <class P>
static const P* FindByName(const std::vector<const P*>& list, const String& name) {
  for (const P* p : list)
    if (SameIdent(p->Name, name)) return p;
  return nullptr;
}

const TPropInfo* TClassInfo::FindProperty(const String& name) const { return FindByName(Properties(), name); }
const TMethodInfo* TClassInfo::FindMethod(const String& name) const { return FindByName(Methods(), name); }
const TFieldInfo* TClassInfo::FindField(const String& name) const { return FindByName(Fields(), name); }

// ---------------------------------------------------------------------------
// TObject

TClass TObject::StaticClass() {
  // A static inside the function is built on first use, so static initialisers in other files can
  // ask for it in whatever order they run.
  static const TClassInfo info("TObject", nullptr, nullptr, typinfo_detail::NewDefaultFn<TObject>(), nullptr, nullptr);
  return &info;
}

String TObject::ClassName() const { return ClassType()->Name; }
TClass TObject::ClassParent() const { return ClassType()->Parent; }
bool TObject::InheritsFrom(TClass ancestor) const { return ClassType()->InheritsFrom(ancestor); }
bool TObject::ClassNameIs(const String& name) const { return SameIdent(ClassName(), name); }

static std::atomic<TObjectFreedHook> gObjectFreedHook{nullptr};

// The object Free is deleting: its BeforeDestruction has run already.
static thread_local const TObject* tFreeing = nullptr;

// BeforeDestruction runs before the delete, so an exception from it reaches the caller and the
// object stays alive.
void TObject::Free() {
  BeforeDestruction();
  // A destructor may free further objects, so the previous value is kept and restored. If A frees
  // B while being destroyed, the variable holds A, then B, then A again.
  const TObject* outer = tFreeing;
  tFreeing = this;
  delete this;
  tFreeing = outer;
}

// A destroying delete is called before the destructor and takes over both the destruction and the
// release. That lets a plain delete run BeforeDestruction while the object is still whole; when
// the call comes from Free, that step is skipped because it has been done.
void TObject::operator delete(TObject* obj, std::destroying_delete_t) {
  if (obj != tFreeing) {
    try {
      // Exceptions are swallowed here because operator delete is noexcept, and one that escaped
      // would end the program.
      obj->BeforeDestruction();
    } catch (...) {
    }
  }
  // Finds the start of the most derived object, which can differ from obj. This address and the
  // release function must both be fetched now, as they depend on the object's dynamic type, which
  // is gone after the destructor.
  void* memory = dynamic_cast<void*>(obj);
  const TInstanceRelease release = obj->InstanceRelease();
  obj->~TObject();
  // The object is already destroyed, so a hook may use the pointer only as an address. It is
  // called before the memory is released, while no new object can have the same address.
  if (TObjectFreedHook hook = gObjectFreedHook.load(std::memory_order_relaxed)) {
    try {
      hook(obj);
    } catch (...) {
    }
  }
  if (release)
    release(memory);
  else
    ::operator delete(memory);
}

// There is one hook for the whole program. Setting another replaces it, and nullptr turns it off.
void SetObjectFreedHook(TObjectFreedHook hook) { gObjectFreedHook.store(hook); }

TMethod TObject::MethodAddress(const String& name) const {
  const TMethodInfo* m = ClassType()->FindMethod(name);
  // An unknown name gives an empty TMethod, which can be told by its Code.
  if (!m) return TMethod();
  return m->Bind(const_cast<TObject*>(this));
}

String TObject::MethodName(const TMethod& method) const {
  if (!method.Code) return String();
  // Looks for a published method with the same key, bound to this object or to none. Only if that
  // fails is the name carried by the method itself used, and then only if it belongs to this
  // object and the class publishes such a name.
  for (const TMethodInfo* m : ClassType()->Methods())
    if (!method.Key.empty() && m->Key == method.Key && (method.Data == this || method.Data == nullptr)) return m->Name;
  if (method.Data == this && !method.Name.empty() && ClassType()->FindMethod(method.Name)) return method.Name;
  return String();
}

TObject* TObject::FieldAddress(const String& name) const {
  const TFieldInfo* f = ClassType()->FindField(name);
  return f ? f->Get(const_cast<TObject*>(this)) : nullptr;
}

// ---------------------------------------------------------------------------
// Property access

const TPropInfo* GetPropInfo(TClass cls, const String& propName, TTypeKinds kinds) {
  if (!cls) return nullptr;
  const TPropInfo* p = cls->FindProperty(propName);
  // A property of an unwanted kind is treated like an unknown one, so the caller cannot tell the
  // two apart.
  if (p && !kinds.Contains(p->Kind())) return nullptr;
  return p;
}

const TPropInfo* GetPropInfo(TObject* instance, const String& propName, TTypeKinds kinds) {
  return instance ? GetPropInfo(instance->ClassType(), propName, kinds) : nullptr;
}

std::vector<const TPropInfo*> GetPropList(TClass cls, TTypeKinds kinds) {
  std::vector<const TPropInfo*> r;
  if (!cls) return r;
  for (const TPropInfo* p : cls->Properties())
    if (kinds.Contains(p->Kind())) r.push_back(p);
  return r;
}

std::vector<const TPropInfo*> GetPropList(TObject* instance, TTypeKinds kinds) {
  return instance ? GetPropList(instance->ClassType(), kinds) : std::vector<const TPropInfo*>();
}

bool IsPublishedProp(TObject* instance, const String& propName) { return GetPropInfo(instance, propName) != nullptr; }
bool IsStoredProp(TObject* instance, const TPropInfo* prop) { return prop && prop->IsStored(instance); }

// The raising form of the lookup, used by the functions that take a property name. A null instance
// ends in the same exception, since the lookup returns nullptr for it.
static const TPropInfo* NeedProp(TObject* instance, const String& propName) {
  const TPropInfo* p = GetPropInfo(instance, propName);
  if (!p) throw EPropertyError("Unknown property: '" + propName + "'");
  return p;
}

bool PropIsType(TObject* instance, const String& propName, TTypeKind kind) {
  return NeedProp(instance, propName)->Kind() == kind;
}

TTypeKind PropType(TObject* instance, const String& propName) { return NeedProp(instance, propName)->Kind(); }

// An ordinal outside the list gives an empty string. For a type that is no enumeration the number
// itself is returned as text.
String GetEnumName(PTypeInfo typeInfo, Int64 value) {
  if (!typeInfo) return String();
  if (typeInfo->Kind == tkEnumeration) {
    if (value >= 0 && value < static_cast<Int64>(typeInfo->EnumNames.size())) return typeInfo->EnumNames[value];
    return String();
  }
  return std::to_string(value);
}

// Returns -1 for failure. For a type that is no enumeration the whole text must be a decimal
// number: "12" gives 12, but "12a" gives -1, because only two of its three characters were read.
Integer GetEnumValue(PTypeInfo typeInfo, const String& name) {
  if (!typeInfo) return -1;
  if (typeInfo->Kind == tkEnumeration) {
    for (size_t i = 0; i < typeInfo->EnumNames.size(); ++i)
      if (SameIdent(typeInfo->EnumNames[i], name)) return static_cast<Integer>(i);
    return -1;
  }
  try {
    size_t pos = 0;
    long long v = std::stoll(name, &pos);
    return pos == name.size() ? static_cast<Integer>(v) : -1;
  } catch (...) {
    return -1;
  }
}

// Also turns a null property into an exception, so callers run this check before they touch the
// property.
static void NeedKind(const TPropInfo* p, std::initializer_list<TTypeKind> kinds) {
  if (!p) throw EPropertyError("Property not found");
  for (TTypeKind k : kinds)
    if (p->Kind() == k) return;
  throw EPropertyConvertError("Invalid property type: " + p->Name);
}

static void NeedSetter(const TPropInfo* p, bool has) {
  if (!has) throw EPropertyError("Property " + p->Name + " is read-only");
}

// Bit i stands for the element with ordinal i, and elements are listed from the lowest bit up.
// With elements a, b, c the value 5 has bits 0 and 2 set and becomes "[a,c]". Without an element
// type the ordinals are written instead, here "[0,2]".
String SetToString(PTypeInfo setType, Int64 value, bool brackets) {
  String r;
  PTypeInfo el = setType ? setType->CompType : nullptr;
  for (int i = 0; i < 64; ++i)
    if (static_cast<UInt64>(value) & (UInt64(1) << i)) {
      if (!r.empty()) r += ',';
      r += el ? GetEnumName(el, i) : std::to_string(i);
    }
  return brackets ? "[" + r + "]" : r;
}

// The reverse of SetToString: "[a, c]" sets bits 0 and 2 and gives 5. Brackets are skipped, blank
// pieces are ignored, and a repeated name has no further effect. An empty text is the empty set.
Int64 StringToSet(PTypeInfo setType, const String& value) {
  PTypeInfo el = setType ? setType->CompType : nullptr;
  UInt64 r = 0;
  String cur;
  auto flush = [&] {
    size_t b = cur.find_first_not_of(" \t");
    size_t e = cur.find_last_not_of(" \t");
    String n = b == String::npos ? String() : cur.substr(b, e - b + 1);
    cur.clear();
    if (n.empty()) return;
    Integer v = GetEnumValue(el, n);
    // Rejects unknown names, and also ordinals that have no place in 64 bits and would make the
    // shift below undefined.
    if (v < 0 || v >= 64) throw EPropertyConvertError("Invalid property element: " + n);
    r |= UInt64(1) << v;
  };
  for (char c : value) {
    if (c == '[' || c == ']') continue;
    if (c == ',') flush();
    else cur += c;
  }
  // The last element has no comma behind it and is added here.
  flush();
  return static_cast<Int64>(r);
}

String SetToString(const TPropInfo* prop, Int64 value, bool brackets) {
  return SetToString(prop ? prop->PropType : nullptr, value, brackets);
}
Int64 StringToSet(const TPropInfo* prop, const String& value) {
  return StringToSet(prop ? prop->PropType : nullptr, value);
}

Int64 GetOrdProp(TObject* instance, const TPropInfo* prop) {
  // An object property is returned as the address of its object. This comes before the kind check,
  // which would refuse it; SetOrdProp has no such case and raises an exception.
  if (prop && prop->Kind() == tkClass) return reinterpret_cast<Int64>(prop->GetObj(instance));
  NeedKind(prop, {tkInteger, tkChar, tkEnumeration, tkSet, tkInt64, tkWChar});
  return prop->GetOrd(instance);
}
Int64 GetOrdProp(TObject* instance, const String& propName) { return GetOrdProp(instance, NeedProp(instance, propName)); }

// The checks have a fixed order that the other setters follow too. NeedKind rules out a null
// property, so NeedSetter can read its name, and only then is the accessor called.
void SetOrdProp(TObject* instance, const TPropInfo* prop, Int64 value) {
  NeedKind(prop, {tkInteger, tkChar, tkEnumeration, tkSet, tkInt64, tkWChar});
  NeedSetter(prop, static_cast<bool>(prop->SetOrd));
  prop->SetOrd(instance, value);
}
void SetOrdProp(TObject* instance, const String& propName, Int64 value) {
  SetOrdProp(instance, NeedProp(instance, propName), value);
}

String GetEnumProp(TObject* instance, const String& propName) {
  const TPropInfo* p = NeedProp(instance, propName);
  return GetEnumName(p->PropType, GetOrdProp(instance, p));
}
void SetEnumProp(TObject* instance, const String& propName, const String& value) {
  const TPropInfo* p = NeedProp(instance, propName);
  Integer v = GetEnumValue(p->PropType, value);
  // The lookup signals an unknown name by -1, which must not reach the setter as a value.
  if (v < 0) throw EPropertyConvertError("Invalid enumeration value: " + value);
  SetOrdProp(instance, p, v);
}
String GetSetProp(TObject* instance, const String& propName, bool brackets) {
  const TPropInfo* p = NeedProp(instance, propName);
  NeedKind(p, {tkSet});
  return SetToString(p, GetOrdProp(instance, p), brackets);
}
void SetSetProp(TObject* instance, const String& propName, const String& value) {
  const TPropInfo* p = NeedProp(instance, propName);
  NeedKind(p, {tkSet});
  SetOrdProp(instance, p, StringToSet(p, value));
}

Int64 GetInt64Prop(TObject* instance, const TPropInfo* prop) { return GetOrdProp(instance, prop); }
void SetInt64Prop(TObject* instance, const TPropInfo* prop, Int64 value) { SetOrdProp(instance, prop, value); }

String GetStrProp(TObject* instance, const TPropInfo* prop) {
  NeedKind(prop, {tkString, tkLString, tkWString});
  return prop->GetStr(instance);
}
String GetStrProp(TObject* instance, const String& propName) { return GetStrProp(instance, NeedProp(instance, propName)); }
void SetStrProp(TObject* instance, const TPropInfo* prop, const String& value) {
  NeedKind(prop, {tkString, tkLString, tkWString});
  NeedSetter(prop, static_cast<bool>(prop->SetStr));
  prop->SetStr(instance, value);
}
void SetStrProp(TObject* instance, const String& propName, const String& value) {
  SetStrProp(instance, NeedProp(instance, propName), value);
}

double GetFloatProp(TObject* instance, const TPropInfo* prop) {
  NeedKind(prop, {tkFloat});
  return prop->GetFloat(instance);
}
double GetFloatProp(TObject* instance, const String& propName) {
  return GetFloatProp(instance, NeedProp(instance, propName));
}
void SetFloatProp(TObject* instance, const TPropInfo* prop, double value) {
  NeedKind(prop, {tkFloat});
  NeedSetter(prop, static_cast<bool>(prop->SetFloat));
  prop->SetFloat(instance, value);
}
void SetFloatProp(TObject* instance, const String& propName, double value) {
  SetFloatProp(instance, NeedProp(instance, propName), value);
}

TObject* GetObjectProp(TObject* instance, const TPropInfo* prop, TClass minClass) {
  NeedKind(prop, {tkClass});
  TObject* o = prop->GetObj(instance);
  // An object of the wrong class is reported as nullptr and not as an exception, so it looks the
  // same as an empty property.
  if (o && minClass && !o->InheritsFrom(minClass)) return nullptr;
  return o;
}
TObject* GetObjectProp(TObject* instance, const String& propName, TClass minClass) {
  return GetObjectProp(instance, NeedProp(instance, propName), minClass);
}
void SetObjectProp(TObject* instance, const TPropInfo* prop, TObject* value) {
  NeedKind(prop, {tkClass});
  NeedSetter(prop, static_cast<bool>(prop->SetObj));
  prop->SetObj(instance, value);
}
void SetObjectProp(TObject* instance, const String& propName, TObject* value) {
  SetObjectProp(instance, NeedProp(instance, propName), value);
}
TClass GetObjectPropClass(TObject* instance, const String& propName) {
  const TPropInfo* p = NeedProp(instance, propName);
  NeedKind(p, {tkClass});
  // This is the class the property was declared with, not that of the object it holds, so it is
  // available for an empty property too.
  return p->PropType->ClassType;
}

TMethod GetMethodProp(TObject* instance, const TPropInfo* prop) {
  NeedKind(prop, {tkMethod});
  return prop->GetMeth(instance);
}
TMethod GetMethodProp(TObject* instance, const String& propName) {
  return GetMethodProp(instance, NeedProp(instance, propName));
}
void SetMethodProp(TObject* instance, const TPropInfo* prop, const TMethod& value) {
  NeedKind(prop, {tkMethod});
  NeedSetter(prop, static_cast<bool>(prop->SetMeth));
  // Types are compared only when both are known, and clearing an event with an empty method always
  // passes. The type_info objects are compared by value, since one type may have more than one of
  // them.
  if (value.Code && prop->PropType->Signature && value.Signature && *value.Signature != *prop->PropType->Signature)
    RaiseMethodCastError(value, *prop->PropType->Signature);
  prop->SetMeth(instance, value);
}
void SetMethodProp(TObject* instance, const String& propName, const TMethod& value) {
  SetMethodProp(instance, NeedProp(instance, propName), value);
}

Variant GetVariantProp(TObject* instance, const TPropInfo* prop) {
  NeedKind(prop, {tkVariant});
  return prop->GetVariant(instance);
}

void SetVariantProp(TObject* instance, const TPropInfo* prop, const Variant& value) {
  NeedKind(prop, {tkVariant});
  NeedSetter(prop, static_cast<bool>(prop->SetVariant));
  prop->SetVariant(instance, value);
}

Variant GetPropValue(TObject* instance, const String& propName, bool preferStrings) {
  const TPropInfo* p = NeedProp(instance, propName);
  switch (p->Kind()) {
    case tkInteger: case tkChar: case tkWChar: return static_cast<Integer>(p->GetOrd(instance));
    case tkInt64: return p->GetOrd(instance);
    case tkEnumeration:
      // Booleans are tested before preferStrings, so they come back as Boolean variants even when
      // the caller asks for strings.
      if (p->PropType == BooleanTypeInfo()) return p->GetOrd(instance) != 0;
      if (preferStrings) return GetEnumName(p->PropType, p->GetOrd(instance));
      return static_cast<Integer>(p->GetOrd(instance));
    case tkSet:
      if (preferStrings) return SetToString(p, p->GetOrd(instance));
      return static_cast<Integer>(p->GetOrd(instance));
    case tkFloat: return p->GetFloat(instance);
    case tkString: case tkLString: case tkWString: return p->GetStr(instance);
    case tkVariant: return p->GetVariant(instance);
    // Object and method properties have no variant form here and end in this exception.
    default: throw EPropertyConvertError("Invalid property type: " + p->Name);
  }
}

void SetPropValue(TObject* instance, const String& propName, const Variant& value) {
  const TPropInfo* p = NeedProp(instance, propName);
  switch (p->Kind()) {
    case tkInteger: case tkChar: case tkWChar: case tkInt64:
      // Booleans are converted by hand so that True is stored as 1, whatever number the variant
      // itself would give for it. The enumeration case below does the same.
      SetOrdProp(instance, p, value.VType() == varBoolean ? (value.AsBoolean() ? 1 : 0) : value.AsInt64());
      break;
    case tkEnumeration:
      // A string is taken as the name of a value, anything else as its ordinal.
      if (VarIsStr(value)) {
        Integer v = GetEnumValue(p->PropType, value.AsString());
        if (v < 0) throw EPropertyConvertError(String(SInvalidPropertyValue) + ": " + value.AsString());
        SetOrdProp(instance, p, v);
      } else {
        SetOrdProp(instance, p, value.VType() == varBoolean ? (value.AsBoolean() ? 1 : 0) : value.AsInt64());
      }
      break;
    case tkSet:
      SetOrdProp(instance, p, VarIsStr(value) ? StringToSet(p, value.AsString()) : value.AsInt64());
      break;
    case tkFloat: SetFloatProp(instance, p, value.AsDouble()); break;
    case tkString: case tkLString: case tkWString: SetStrProp(instance, p, value.AsString()); break;
    case tkVariant: SetVariantProp(instance, p, value); break;
    default: throw EPropertyConvertError("Invalid property type: " + p->Name);
  }
}

// Finds the shortest text that reads back as the same number. 0.1 is done with 15 digits, while
// 0.1 + 0.2 needs all 17 and gives 0.30000000000000004. Seventeen digits are enough for any finite
// double, so the loop needs no further step; NaN never equals itself and simply runs to the end.
static String FloatText(double v) {
  char buf[64];
  for (int prec = 15; prec <= 17; ++prec) {
    std::snprintf(buf, sizeof buf, "%.*g", prec, v);
    if (std::strtod(buf, nullptr) == v) break;
  }
  return buf;
}

// Unlike the accessors above, this reads prop at once, so it must not be null.
String GetPropText(TObject* instance, const TPropInfo* prop) {
  switch (prop->Kind()) {
    case tkEnumeration: return GetEnumName(prop->PropType, prop->GetOrd(instance));
    case tkSet: return SetToString(prop, prop->GetOrd(instance), true);
    case tkChar: case tkWChar: return String(1, static_cast<char>(prop->GetOrd(instance)));
    case tkInteger: case tkInt64: return std::to_string(prop->GetOrd(instance));
    case tkFloat: return FloatText(prop->GetFloat(instance));
    case tkString: case tkLString: case tkWString: return prop->GetStr(instance);
    case tkVariant: return VarToStr(prop->GetVariant(instance));
    case tkClass: {
      TObject* o = prop->GetObj(instance);
      // A component is written by its name, because that is how another object refers to it. Other
      // objects give their class name, and an empty property gives an empty string.
      if (auto* c = dynamic_cast<TComponent*>(o)) return c->Name();
      return o ? o->ClassName() : String();
    }
    case tkMethod: {
      TMethod m = prop->GetMeth(instance);
      if (!m.Code) return String();
      if (m.Data) {
        // The owning object is asked first, as it knows the published name. The name stored in the
        // method serves only when there is no object or it finds none.
        String n = m.Data->MethodName(m);
        if (!n.empty()) return n;
      }
      return m.Name;
    }
    default: return String();
  }
}

// Takes back the text of GetPropText for values. Object and method properties have no case and
// raise an exception, since their text only names something that has to be looked up first.
void SetPropText(TObject* instance, const TPropInfo* prop, const String& value) {
  switch (prop->Kind()) {
    case tkEnumeration: {
      Integer v = GetEnumValue(prop->PropType, value);
      if (v < 0) throw EPropertyConvertError(String(SInvalidPropertyValue) + ": " + value);
      SetOrdProp(instance, prop, v);
      break;
    }
    case tkSet: SetOrdProp(instance, prop, StringToSet(prop, value)); break;
    case tkChar: case tkWChar:
      // An empty text stands for character 0. The cast keeps bytes above 127 from turning into
      // negative ordinals.
      SetOrdProp(instance, prop, value.empty() ? 0 : static_cast<unsigned char>(value[0]));
      break;
    case tkInteger: case tkInt64: {
      size_t pos = 0;
      long long v = 0;
      try {
        // Base 0 lets the prefix choose the number system: "0x1F" is 31 and "010" is 8.
        v = std::stoll(value, &pos, 0);
      } catch (...) {
        pos = 0;
      }
      // Besides failed conversions this catches text left over after the number, as in "12a".
      if (pos == 0 || pos != value.size()) throw EPropertyConvertError("'" + value + "' is not a valid integer value");
      SetOrdProp(instance, prop, v);
      break;
    }
    case tkFloat: {
      char* end = nullptr;
      double v = std::strtod(value.c_str(), &end);
      // An empty text needs its own test, because strtod then stops at the terminating zero, just
      // as it does after a complete number.
      if (value.empty() || *end) throw EPropertyConvertError("'" + value + "' is not a valid floating point value");
      SetFloatProp(instance, prop, v);
      break;
    }
    case tkString: case tkLString: case tkWString: SetStrProp(instance, prop, value); break;
    case tkVariant: SetVariantProp(instance, prop, value); break;
    default: throw EPropertyConvertError("Invalid property type: " + prop->Name);
  }
}

// ---------------------------------------------------------------------------
// Class registry

namespace {
// Classes holds every registered class, with no two names equal when case is ignored. Automatic is
// a subset of it, so a class that leaves Classes must leave Automatic as well. Mu guards both
// lists.
struct Registry {
  std::mutex Mu;
  std::vector<TClass> Classes;
  // Classes that only registered themselves (IMPLEMENT_CLASS) rather than through RegisterClass.
  std::vector<TClass> Automatic;
};
Registry& TheRegistry() {
  // Created on first use, because classes register themselves during static initialisation,
  // possibly before the statics of this file are ready.
  static Registry r;
  return r;
}
// Does not lock by itself, so the caller must already hold Mu. The mutex is not recursive, which
// is why the functions below use this rather than GetClass.
TClass FindRegistered(Registry& r, const String& name) {
  for (TClass c : r.Classes)
    if (SameIdent(c->Name, name)) return c;
  return nullptr;
}
}  // namespace

namespace typinfo_detail {
void AutoRegisterClass(TClass cls) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.Mu);
  // If the name is taken, the newcomer is dropped without an error, whether the first one came by
  // itself or through RegisterClass.
  if (FindRegistered(r, cls->Name)) return;
  r.Classes.push_back(cls);
  r.Automatic.push_back(cls);
}
}  // namespace typinfo_detail

void RegisterClass(TClass cls) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.Mu);
  TClass existing = FindRegistered(r, cls->Name);
  // Taken off the automatic list even when it is the same class, hence before the test below. From
  // then on the class counts as registered on purpose, and a different class of that name is
  // refused.
  bool automatic = existing && std::erase(r.Automatic, existing) > 0;
  if (existing == cls) return;
  // A class that registered itself gives way to one registered on purpose under the same name
  // (names compare without case): which of the two came first is only the order of static
  // initialisation, which the link decides.
  if (existing && !automatic) throw EFilerError("A class named " + cls->Name + " already exists");
  if (existing) std::erase(r.Classes, existing);
  r.Classes.push_back(cls);
}

void RegisterClasses(std::initializer_list<TClass> classes) {
  // Registers in the given order. If one of them raises an exception, those before it stay
  // registered.
  for (TClass c : classes) RegisterClass(c);
}

void UnRegisterClass(TClass cls) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.Mu);
  // Removes by address and not by name, so a different class registered under the same name is
  // left alone. A class that was never registered is ignored.
  std::erase(r.Classes, cls);
  std::erase(r.Automatic, cls);
}

// Returns nullptr for an unknown name; FindClass below raises EClassNotFound instead.
TClass GetClass(const String& name) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.Mu);
  return FindRegistered(r, name);
}

TClass FindClass(const String& name) {
  TClass c = GetClass(name);
  if (!c) throw EClassNotFound(Format(SClassNotFound, name));
  return c;
}
