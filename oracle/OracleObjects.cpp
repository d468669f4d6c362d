// Object types and references: instances in the client's object cache, the
// attribute layout described from their type, and REFs to objects.
#include "oracle/Oracle.h"

#include <algorithm>

namespace {

// The client library's calls of the object cache take the session's
// environment, error handle and service context.
struct TCall {
  OCIEnv* Env;
  OCISvcCtx* Svc;
};

// The name and its length of a describe attribute.
String TextAttribute(dvoid* Param, ub4 Attribute, OCIError* Err) {
  // The client library hands back a pointer into the descriptor together with a length, so the
  // text is copied by that length and no terminating zero is relied on.
  OraText* Text = nullptr;
  ub4 Length = 0;
  // A failed call or a missing text gives an empty string, not an exception, so callers get a
  // blank name and carry on.
  if (OCI.OCIAttrGet(Param, OCI_DTYPE_PARAM, &Text, &Length, Attribute, Err) != OCI_SUCCESS || Text == nullptr)
    return String();
  return String(reinterpret_cast<const char*>(Text), Length);
}

// The program's type of a server type code: character types are text, a
// NUMBER is an integer when it holds whole numbers of at most nine digits.
Integer ProgramType(Integer DataType, Integer Precision, Integer Scale) {
  switch (DataType) {
    case 1:
    case 9:
    case 96:
      return otString;
    case 2:
      // NUMBER(9,0) becomes an integer; NUMBER(10,0) and NUMBER(5,2) become floats. Precision 0
      // together with scale 0 gives no bound on the digits, so it is a float too.
      return Scale <= 0 && Precision <= 9 && !(Precision == 0 && Scale == 0) ? otInteger : otFloat;
    default:
      return DataType;
  }
}

// Turns a client status into an exception. Err must be the handle passed to the failed call, as
// the error is handed over through it. Any other status, such as OCI_SUCCESS_WITH_INFO, passes as
// success.
void CheckObjectCall(sword Status, TOracleSession* Session, OCIError* Err) {
  if (Status == OCI_INVALID_HANDLE) throw Exception("TOracleObject: Invalid handle");
  if (Status == OCI_ERROR) throw EOracleError(Session, reinterpret_cast<NativeInt>(Err));
}

// A REF of our own to a type's descriptor, and the descriptor pinned.
void PinType(TOracleSession* Session, OCIError* Err, OCIRef* DescriptorRef, OCIRef*& TypeRef, OCIType*& Descriptor) {
  // TypeRef and Descriptor are filled one after the other. If a later step raises, what was
  // already made is in the caller's fields, where UnpinType finds it during the caller's cleanup.
  OCIEnv* Env = Session->EnvHandle();
  CheckObjectCall(OCI.OCIObjectNew(Env, Err, Session->SvcHandle(), OCI_TYPECODE_REF, nullptr, nullptr,
                                   OCI_DURATION_SESSION, 1, reinterpret_cast<dvoid**>(&TypeRef)),
                  Session, Err);
  // DescriptorRef may belong to a describe handle that is soon reused or freed, so its value is
  // copied into the REF made above.
  CheckObjectCall(OCI.OCIRefAssign(Env, Err, DescriptorRef, &TypeRef), Session, Err);
  CheckObjectCall(OCI.OCIObjectPin(Env, Err, TypeRef, nullptr, OCI_PIN_LATEST, OCI_DURATION_SESSION, OCI_LOCK_NONE,
                                   reinterpret_cast<dvoid**>(&Descriptor)),
                  Session, Err);
}

// The reverse: the REF freed, the descriptor unpinned.
void UnpinType(TOracleSession* Session, OCIError* Err, OCIRef*& TypeRef, OCIType*& Descriptor) {
  // Each pointer is cleared before the call that may raise, so a repeated cleanup cannot free the
  // same REF or unpin the same descriptor twice.
  if (TypeRef) {
    OCIRef* Ref = TypeRef;
    TypeRef = nullptr;
    CheckObjectCall(OCI.OCIObjectFree(Session->EnvHandle(), Err, Ref, 0), Session, Err);
  }
  if (Descriptor) {
    OCIType* Type = Descriptor;
    Descriptor = nullptr;
    CheckObjectCall(OCI.OCIObjectUnpin(Session->EnvHandle(), Err, Type), Session, Err);
  }
}

void CheckSession(TOracleSession* Session, const char* Feature) {
  if (Session == nullptr || !Session->Connected()) throw Exception("Not logged on");
  Oracle::CheckOCI8(Session, Feature);
}

}  // namespace

// ---------------------------------------------------------------------------
// TObjectAttribute

IMPLEMENT_CLASS(TObjectAttribute, p) {}

// Runs while the owner's error handle still exists, which is why the owner drops its attributes
// before its handles. The status is ignored, as a destructor must not raise.
TObjectAttribute::~TObjectAttribute() {
  if (TypeRef && Owner && Owner->FSession && Owner->FSession->Connected())
    OCI.OCIObjectFree(Owner->FSession->EnvHandle(), Owner->FErr, TypeRef, 0);
}

// ---------------------------------------------------------------------------
// TOracleObject

IMPLEMENT_CLASS(TOracleObject, p) {}

TOracleObject::TOracleObject(TOracleSession* Session) { Init(Session); }

// Creates a new instance of a named type: describe the type by name, take the REF to its
// descriptor, pin that, create the object from it, then let SetInstance work out the attribute
// layout.
TOracleObject::TOracleObject(TOracleSession* Session, const String& TypeName) {
  Init(Session);
  // Init has already entered this object in the session's list, and a constructor that raises gets
  // no destructor call, so the handler below has to undo everything itself. Init stays outside the
  // block because it cleans up after its own failures.
  try {
    // The server keeps names written without quotes in upper case.
    String Name = UpperCase(TypeName);
    Check(OCI.OCIDescribeAny(FSession->SvcHandle(), FErr, const_cast<char*>(Name.c_str()), ub4(Name.size()),
                             OCI_OTYPE_NAME, 0, OCI_PTYPE_TYPE, FDescribe));
    OCIParam* Param = nullptr;
    Check(OCI.OCIAttrGet(FDescribe, OCI_HTYPE_DESCRIBE, &Param, nullptr, OCI_ATTR_PARAM, FErr));
    OCIRef* Descriptor = nullptr;
    Check(OCI.OCIAttrGet(Param, OCI_DTYPE_PARAM, &Descriptor, nullptr, OCI_ATTR_REF_TDO, FErr));
    PinType(FSession, FErr, Descriptor, FTypeRef, FTypeDescriptor);
    dvoid* Instance = nullptr;
    Check(OCI.OCIObjectNew(FSession->EnvHandle(), FErr, FSession->SvcHandle(), OCI_TYPECODE_OBJECT, FTypeDescriptor,
                           nullptr, OCI_DURATION_SESSION, 1, &Instance));
    FInstance = Instance;
    FOwnsInstance = true;
    // FInstance already equals Instance here, so SetInstance does not free the new object, and as
    // FTypeRef is set it does not pin the type a second time.
    SetInstance(Instance, nullptr, Name, FTypeRef);
    // SetInstance treats what it is given as borrowed and resets this flag. Without setting it
    // again, FreeInstance would forget the new object without freeing it.
    FOwnsInstance = true;
  } catch (...) {
    // The instance made here goes too.
    if (FInstance) FOwnsInstance = true;
    // Swallows its own errors, so the exception that reaches the caller is the original one.
    SessionHandlesFreed();
    FSession->Dependants(sdObjects)->Remove(this);
    throw;
  }
}

void TOracleObject::Init(TOracleSession* Session) {
  CheckSession(Session, "A TOracleObject instance");
  FSession = Session;
  FInstanceNumber = Oracle::NextInstanceNumber();
  FName = "OracleObject" + IntToStr(FInstanceNumber);
  FLOBs = std::make_unique<TList>();
  FReferences = std::make_unique<TList>();
  // From here on the session's list holds this object, so every way out that ends its life must
  // take it off again: the destructor and the handlers of both Init and the constructor by type
  // name.
  FSession->Dependants(sdObjects)->Add(this);
  try {
    Check(OCI.OCIHandleAlloc(FSession->EnvHandle(), reinterpret_cast<dvoid**>(&FErr), OCI_HTYPE_ERROR, 0, nullptr));
    Check(OCI.OCIHandleAlloc(FSession->EnvHandle(), reinterpret_cast<dvoid**>(&FDescribe), OCI_HTYPE_DESCRIBE, 0,
                             nullptr));
  } catch (...) {
    SessionHandlesFreed();
    FSession->Dependants(sdObjects)->Remove(this);
    throw;
  }
}

TOracleObject::~TOracleObject() {
  // The LOB and reference wrappers hold addresses inside the instance and its indicators, so they
  // go before the instance does.
  FreeHandedOut();
  SessionHandlesFreed();
  if (FSession) FSession->Dependants(sdObjects)->Remove(this);
}

void TOracleObject::Check(sword Status) { CheckObjectCall(Status, FSession, FErr); }

// Deletes the wrappers made by LOBAttribute and ReferenceAttribute. The object owns them: a caller
// must not delete one, nor keep using it after this has run.
void TOracleObject::FreeHandedOut() {
  for (Integer I = FLOBs->Count() - 1; I >= 0; I--) delete static_cast<TLOBLocator*>(FLOBs->Items(I));
  FLOBs->Clear();
  for (Integer I = FReferences->Count() - 1; I >= 0; I--) delete static_cast<TOracleReference*>(FReferences->Items(I));
  FReferences->Clear();
}

// An instance ends in one of three ways: a pinned one is unpinned, a created one is freed, and a
// borrowed one is merely forgotten because somebody else owns it.
void TOracleObject::FreeInstance() {
  if (FInstance && FOwnsInstance && FSession) {
    if (FPinned)
      Check(OCI.OCIObjectUnpin(FSession->EnvHandle(), FErr, FInstance));
    else
      Check(OCI.OCIObjectFree(FSession->EnvHandle(), FErr, FInstance, 0));
  }
  FInstance = nullptr;
  FIndicator = nullptr;
  FOwnsInstance = FPinned = false;
}

void TOracleObject::SessionHandlesFreed() {
  // Called where nothing may be raised: a failing free is dropped.
  try {
    ReleaseAll();
  } catch (const Exception&) {
  }
}

// Each step clears what it released, so once this has succeeded a second run, for example from the
// destructor after SessionHandlesFreed, finds nothing to do. With FErr null, SetInstance,
// PinReference and DescribeType then refuse to work.
void TOracleObject::ReleaseAll() {
  if (FSession == nullptr) return;
  // The attributes free their type REFs while the error handle lives.
  FAttributes.reset();
  FreeInstance();
  UnpinType(FSession, FErr, FTypeRef, FTypeDescriptor);
  if (FDescribe && OCI.OCIHandleFree) OCI.OCIHandleFree(FDescribe, OCI_HTYPE_DESCRIBE);
  FDescribe = nullptr;
  // Last, because the object calls above all report through this handle.
  if (FErr && OCI.OCIHandleFree) OCI.OCIHandleFree(FErr, OCI_HTYPE_ERROR);
  FErr = nullptr;
}

void TOracleObject::SessionDestroyed() {
  // The release still needs the session. Only afterwards is the pointer cleared, which keeps the
  // destructor away from the list of a session that no longer exists.
  SessionHandlesFreed();
  FSession = nullptr;
}

// Makes the object a view of Instance and describes its attributes anew. The instance counts as
// borrowed; a caller that wants it released, such as PinReference, sets the ownership flags after
// this returns.
void TOracleObject::SetInstance(dvoid* Instance, dvoid* Indicator, const String& TypeName, OCIRef* TypeDescriptorRef) {
  if (FSession == nullptr || FErr == nullptr) throw Exception("TOracleObject: Invalid handle");
  FreeHandedOut();
  // Being given the current instance again must not free it.
  if (FInstance != Instance) FreeInstance();
  FOwnsInstance = FPinned = false;
  FInstance = Instance;
  FIndicator = Indicator;
  // Without an indicator structure from the caller, the one the client library keeps beside the
  // instance is used.
  if (FIndicator == nullptr && FInstance)
    Check(OCI.OCIObjectGetInd(FSession->EnvHandle(), FErr, FInstance, &FIndicator));
  // The type is pinned once, from the first descriptor given. Later calls keep it and ignore their
  // descriptor, so all instances given to one object must be of the same type.
  if (FTypeRef == nullptr) PinType(FSession, FErr, TypeDescriptorRef, FTypeRef, FTypeDescriptor);
  FTypeName = TypeName;
  DescribeType();
}

// Pins the object that the REF points to in the client's cache and takes it over as the instance,
// to be unpinned by FreeInstance.
void TOracleObject::PinReference(TOracleReference* Reference) {
  if (FSession == nullptr || FErr == nullptr) throw Exception("TOracleObject: Invalid handle");
  dvoid* Instance = nullptr;
  Check(OCI.OCIObjectPin(FSession->EnvHandle(), FErr, Reference->Ref(), nullptr, OCI_PIN_RECENT, OCI_DURATION_SESSION,
                         OCI_LOCK_NONE, &Instance));
  try {
    SetInstance(Instance, nullptr, Reference->TypeName(), Reference->TypeRef());
  } catch (...) {
    // The pin exists even though SetInstance failed, possibly before it stored the pointer.
    // Recording it here lets the later cleanup unpin it.
    FInstance = Instance;
    FOwnsInstance = FPinned = true;
    throw;
  }
  FOwnsInstance = FPinned = true;
}

TCollection* TOracleObject::Attributes() {
  // Made on demand, since ReleaseAll discards the collection.
  if (!FAttributes) FAttributes = std::make_unique<TCollection>(TObjectAttribute::StaticClass());
  return FAttributes.get();
}

// Rebuilds the attribute list with offsets for pointers of PointerSize bytes. Attribute pointers
// obtained earlier are invalid afterwards.
void TOracleObject::DescribeType(Integer PointerSize) {
  if (FSession == nullptr || FErr == nullptr || FTypeRef == nullptr) throw Exception("TOracleObject: Invalid handle");
  Attributes()->Clear();
  FTypeCode = FCollectionTypeCode = FElementTypeCode = 0;
  Check(OCI.OCIDescribeAny(FSession->SvcHandle(), FErr, FTypeRef, 0, OCI_OTYPE_REF, 0, OCI_PTYPE_TYPE, FDescribe));
  OCIParam* Param = nullptr;
  Check(OCI.OCIAttrGet(FDescribe, OCI_HTYPE_DESCRIBE, &Param, nullptr, OCI_ATTR_PARAM, FErr));
  // The object's own indicator comes first.
  Integer ValueOffset = 0, IndicatorOffset = 2;
  // Example with 8-byte pointers: ID NUMBER(9), NAME VARCHAR2 and HIRED DATE. ID lies at 0 with
  // its indicator at 2; it ends at 22, so NAME is rounded up to 24 with indicator 4; HIRED follows
  // at 32 with indicator 6, and the next value would start at 40.
  DescribeLevel(Param, String(), PointerSize, ValueOffset, IndicatorOffset, true);
}

TObjectAttribute* TOracleObject::AddAttribute(OCIParam* Param, const String& Prefix) {
  auto* A = Attributes()->AddItem<TObjectAttribute>();
  A->Owner = this;
  A->Name = Prefix + TextAttribute(Param, OCI_ATTR_NAME, FErr);
  // OCIAttrGet writes through untyped pointers, so the widths of these variables matter; starting
  // at zero leaves no undefined bytes.
  ub2 Type = 0, Size = 0;
  sb2 Precision = 0;
  sb1 Scale = 0;
  Check(OCI.OCIAttrGet(Param, OCI_DTYPE_PARAM, &Type, nullptr, OCI_ATTR_DATA_TYPE, FErr));
  Check(OCI.OCIAttrGet(Param, OCI_DTYPE_PARAM, &Size, nullptr, OCI_ATTR_DATA_SIZE, FErr));
  Check(OCI.OCIAttrGet(Param, OCI_DTYPE_PARAM, &Precision, nullptr, OCI_ATTR_PRECISION, FErr));
  Check(OCI.OCIAttrGet(Param, OCI_DTYPE_PARAM, &Scale, nullptr, OCI_ATTR_SCALE, FErr));
  A->DataType = Type;
  A->Precision = Precision;
  A->Scale = Scale;
  A->DataSize = std::int16_t(Size);
  A->AttributeType = ProgramType(Type, Precision, Scale);
  // Named types need a REF of their own: DescribeLevel describes embedded objects through it, and
  // ReferenceAttribute passes it on to the wrapper.
  if (Type == otObject || Type == otReference) {
    A->TypeName = TextAttribute(Param, OCI_ATTR_SCHEMA_NAME, FErr) + "." + TextAttribute(Param, OCI_ATTR_TYPE_NAME, FErr);
    OCIRef* Descriptor = nullptr;
    Check(OCI.OCIAttrGet(Param, OCI_DTYPE_PARAM, &Descriptor, nullptr, OCI_ATTR_REF_TDO, FErr));
    Check(OCI.OCIObjectNew(FSession->EnvHandle(), FErr, FSession->SvcHandle(), OCI_TYPECODE_REF, nullptr, nullptr,
                           OCI_DURATION_SESSION, 1, reinterpret_cast<dvoid**>(&A->TypeRef)));
    Check(OCI.OCIRefAssign(FSession->EnvHandle(), FErr, Descriptor, &A->TypeRef));
  }
  if (Type == otObject) {
    ub2 Code = 0;
    Check(OCI.OCIAttrGet(Param, OCI_DTYPE_PARAM, &Code, nullptr, OCI_ATTR_TYPECODE, FErr));
    A->TypeCode = Code;
    // Tells a collection, which takes one pointer in the instance, from an embedded object, whose
    // attributes lie in the instance itself.
    A->IsCollection = Code == OCI_TYPECODE_NAMEDCOLLECTION;
  }
  return A;
}

// Describes one level of a type and calls itself for embedded objects. Both offsets are passed by
// reference, so they run on through the nested levels and back out again.
void TOracleObject::DescribeLevel(OCIParam* Type, const String& Prefix, Integer PointerSize, Integer& ValueOffset,
                                  Integer& IndicatorOffset, bool Top) {
  // Lays one attribute out: numbers and dates in place, an embedded object's
  // attributes in place after it, everything else by reference, aligned.
  auto Place = [&](TObjectAttribute* A) {
    // Every entry takes a two-byte indicator, also an embedded object, which can be null as a
    // whole.
    A->IndicatorOffset = IndicatorOffset;
    IndicatorOffset += 2;
    Integer Size = PointerSize;
    bool ByReference = false;
    if (A->AttributeType == otInteger || A->AttributeType == otFloat)
      Size = 22;
    else if (A->AttributeType == otDate)
      Size = 8;
    else if (A->DataType == otObject && !A->IsCollection)
      Size = 0;
    else
      ByReference = true;
    if (ByReference) {
      // Rounds up to a multiple of the pointer size: with 8, an offset of 22 becomes 24 and 24
      // stays 24.
      Integer Aligned = (ValueOffset + PointerSize - 1) / PointerSize * PointerSize;
      // The empty entries of embedded objects just before move along with it.
      for (Integer I = A->Index() - 1; I >= 0; I--) {
        // Example: after a number, the embedded object HOME is entered at 22. Its first attribute,
        // the text HOME.CITY, is rounded up to 24, so HOME moves to 24 as well. The walk back
        // stops at the first entry that is not an embedded object at the old offset.
        auto* Before = Attribute(I);
        if (Before->ValueOffset != ValueOffset || Before->DataType != otObject || Before->IsCollection) break;
        Before->ValueOffset = Aligned;
      }
      ValueOffset = Aligned;
    }
    A->ValueOffset = ValueOffset;
    ValueOffset += Size;
  };
  // Only the outermost type sets the type codes. For a collection, its element is entered as a
  // single attribute, which supplies the element's type code.
  if (Top) {
    ub2 Code = 0;
    Check(OCI.OCIAttrGet(Type, OCI_DTYPE_PARAM, &Code, nullptr, OCI_ATTR_TYPECODE, FErr));
    FTypeCode = Code;
    if (Code == OCI_TYPECODE_NAMEDCOLLECTION) {
      ub2 Collection = 0;
      Check(OCI.OCIAttrGet(Type, OCI_DTYPE_PARAM, &Collection, nullptr, OCI_ATTR_COLLECTION_TYPECODE, FErr));
      FCollectionTypeCode = Collection;
      OCIParam* Element = nullptr;
      Check(OCI.OCIAttrGet(Type, OCI_DTYPE_PARAM, &Element, nullptr, OCI_ATTR_COLLECTION_ELEMENT, FErr));
      TObjectAttribute* A = AddAttribute(Element, Prefix);
      FElementTypeCode = A->DataType;
      Place(A);
    }
  }
  ub2 Count = 0;
  Check(OCI.OCIAttrGet(Type, OCI_DTYPE_PARAM, &Count, nullptr, OCI_ATTR_NUM_TYPE_ATTRS, FErr));
  if (Count == 0) return;
  OCIParam* List = nullptr;
  Check(OCI.OCIAttrGet(Type, OCI_DTYPE_PARAM, &List, nullptr, OCI_ATTR_LIST_TYPE_ATTRS, FErr));
  // The client library counts list positions from 1.
  for (ub4 I = 1; I <= Count; I++) {
    OCIParam* Param = nullptr;
    Check(OCI.OCIParamGet(List, OCI_DTYPE_PARAM, FErr, reinterpret_cast<dvoid**>(&Param), I));
    TObjectAttribute* A = AddAttribute(Param, Prefix);
    Place(A);
    if (A->DataType != otObject || A->IsCollection) continue;
    // An embedded object: its own describe, as the list of this level stays in use.
    OCIDescribe* Inner = nullptr;
    Check(OCI.OCIHandleAlloc(FSession->EnvHandle(), reinterpret_cast<dvoid**>(&Inner), OCI_HTYPE_DESCRIBE, 0, nullptr));
    try {
      Check(OCI.OCIDescribeAny(FSession->SvcHandle(), FErr, A->TypeRef, 0, OCI_OTYPE_REF, 0, OCI_PTYPE_TYPE, Inner));
      OCIParam* InnerType = nullptr;
      Check(OCI.OCIAttrGet(Inner, OCI_HTYPE_DESCRIBE, &InnerType, nullptr, OCI_ATTR_PARAM, FErr));
      // The prefix turns CITY inside HOME into HOME.CITY, and deeper levels add further parts.
      // These dotted names are what AttributeByName searches for.
      DescribeLevel(InnerType, A->Name + ".", PointerSize, ValueOffset, IndicatorOffset, false);
    } catch (...) {
      OCI.OCIHandleFree(Inner, OCI_HTYPE_DESCRIBE);
      throw;
    }
    OCI.OCIHandleFree(Inner, OCI_HTYPE_DESCRIBE);
  }
}

// Takes the full dotted path in any case, so home.city finds HOME.CITY. An unknown name raises, or
// gives null when MustExist is false.
TObjectAttribute* TOracleObject::AttributeByName(const String& Name, bool MustExist) {
  String Wanted = UpperCase(Name);
  for (Integer I = 0; I < AttributeCount(); I++)
    if (Attribute(I)->Name == Wanted) return Attribute(I);
  if (MustExist) throw Exception("Unknown attribute: " + Name);
  return nullptr;
}

// Offset counts bytes, and 0 is the object's own indicator. The result is null when there is no
// indicator structure, so callers must test it.
sb2* TOracleObject::IndicatorAt(Integer Offset) const {
  if (FIndicator == nullptr) return nullptr;
  return reinterpret_cast<sb2*>(static_cast<char*>(FIndicator) + Offset);
}

// Marks the instance in the object cache only when it is owned here; a borrowed one just gets the
// flag. The call then climbs through the owners, so an outer object that is owned is marked as
// well.
void TOracleObject::MarkUpdate(bool Mark) {
  FMarked = Mark;
  if (FOwnsInstance && FInstance && FSession)
    Check(Mark ? OCI.OCIObjectMarkUpdate(FSession->EnvHandle(), FErr, FInstance)
               : OCI.OCIObjectUnmark(FSession->EnvHandle(), FErr, FInstance));
  if (FOwner) FOwner->MarkUpdate(Mark);
}

// A value set inside a null object would still read as null, so the enclosing levels are made not
// null. For HOME.ADDR.CITY the loop resets HOME.ADDR, then HOME, and the object's own indicator
// follows. The attribute's own indicator is left to the caller.
void TOracleObject::AttributeChanged(const String& Name) {
  MarkUpdate(true);
  String Parent = UpperCase(Name);
  for (std::size_t Dot = Parent.rfind('.'); Dot != String::npos; Dot = Parent.rfind('.')) {
    Parent.resize(Dot);
    if (TObjectAttribute* A = AttributeByName(Parent, false))
      if (sb2* Ind = IndicatorAt(A->IndicatorOffset)) *Ind = 0;
  }
  if (sb2* Own = IndicatorAt(0)) *Own = 0;
}

// Null means no instance or an own indicator of -1; an instance without an indicator structure
// counts as not null.
bool TOracleObject::BindIsNull() {
  sb2* Own = IndicatorAt(0);
  return FInstance == nullptr || (Own && *Own == -1);
}

// Gives a wrapper working on the instance's own locator. Each call makes a new one, even for the
// same name, and it lasts until the next SetInstance or the end of this object.
TLOBLocator* TOracleObject::LOBAttribute(const String& Name) {
  TObjectAttribute* A = AttributeByName(Name, true);
  if (A->DataType != otCLOB && A->DataType != otBLOB && A->DataType != otBFile)
    throw Exception("Attribute " + A->Name + " is not a LOB");
  if (FInstance == nullptr) throw Exception("TOracleObject: Invalid handle");
  // The instance holds a pointer to the locator at this offset; the wrapper gets the address of
  // that pointer.
  auto* Slot = reinterpret_cast<OCILobLocator**>(static_cast<char*>(FInstance) + A->ValueOffset);
  auto* L = new TLOBLocator(FSession, A->DataType, Slot, this, A->Name, IndicatorAt(A->IndicatorOffset));
  FLOBs->Add(L);
  return L;
}

TOracleReference* TOracleObject::ReferenceAttribute(const String& Name) {
  TObjectAttribute* A = AttributeByName(Name, true);
  if (A->DataType != otReference) throw Exception("Attribute " + A->Name + " is not a reference");
  if (FInstance == nullptr) throw Exception("TOracleObject: Invalid handle");
  auto* Slot = reinterpret_cast<OCIRef**>(static_cast<char*>(FInstance) + A->ValueOffset);
  // With the attribute's type REF given, the wrapper needs no describe by name, and PinType makes
  // it a copy of its own.
  auto* R = new TOracleReference(FSession, A->TypeName, A->TypeRef, Slot, this, A->Name, IndicatorAt(A->IndicatorOffset));
  FReferences->Add(R);
  return R;
}

// ---------------------------------------------------------------------------
// TOracleReference

IMPLEMENT_CLASS(TOracleReference, p) {}

TOracleReference::TOracleReference(TOracleSession* Session, const String& TypeName, OCIRef* TypeDescriptorRef) {
  CheckSession(Session, "A TOracleReference instance");
  FSession = Session;
  // A slot pointing at the member FRef marks a reference that owns its REF; Init and
  // SessionHandlesFreed test for exactly this.
  FRefSlot = &FRef;
  Init(Session, TypeName, TypeDescriptorRef);
}

TOracleReference::TOracleReference(TOracleSession* Session, const String& TypeName, OCIRef* TypeDescriptorRef,
                                   OCIRef** Slot, TOracleObject* Owner, const String& AttributeName, sb2* Indicator) {
  CheckSession(Session, "A TOracleReference instance");
  FSession = Session;
  // The slot lies in the owner's instance. FRef is not filled in this case, so FreeHandles leaves
  // the owner's REF alone.
  FRefSlot = Slot;
  FOwner = Owner;
  FAttributeName = AttributeName;
  FIndicator = Indicator;
  Init(Session, TypeName, TypeDescriptorRef);
}

void TOracleReference::Init(TOracleSession* Session, const String& TypeName, OCIRef* TypeDescriptorRef) {
  FInstanceNumber = Oracle::NextInstanceNumber();
  FName = "OracleReference" + IntToStr(FInstanceNumber);
  FTypeName = TypeName;
  FSession->Dependants(sdReferences)->Add(this);
  OCIEnv* Env = Session->EnvHandle();
  OCIDescribe* Describe = nullptr;
  try {
    Check(OCI.OCIHandleAlloc(Env, reinterpret_cast<dvoid**>(&FErr), OCI_HTYPE_ERROR, 0, nullptr));
    if (FRefSlot == &FRef)
      Check(OCI.OCIObjectNew(Env, FErr, Session->SvcHandle(), OCI_TYPECODE_REF, nullptr, nullptr, OCI_DURATION_SESSION,
                             1, reinterpret_cast<dvoid**>(&FRef)));
    OCIRef* Descriptor = TypeDescriptorRef;
    // Without a type descriptor from the caller, the type is looked up by its name.
    if (Descriptor == nullptr) {
      String Name = UpperCase(TypeName);
      Check(OCI.OCIHandleAlloc(Env, reinterpret_cast<dvoid**>(&Describe), OCI_HTYPE_DESCRIBE, 0, nullptr));
      Check(OCI.OCIDescribeAny(Session->SvcHandle(), FErr, const_cast<char*>(Name.c_str()), ub4(Name.size()),
                               OCI_OTYPE_NAME, 0, OCI_PTYPE_TYPE, Describe));
      OCIParam* Param = nullptr;
      Check(OCI.OCIAttrGet(Describe, OCI_HTYPE_DESCRIBE, &Param, nullptr, OCI_ATTR_PARAM, FErr));
      Check(OCI.OCIAttrGet(Param, OCI_DTYPE_PARAM, &Descriptor, nullptr, OCI_ATTR_REF_TDO, FErr));
    }
    PinType(Session, FErr, Descriptor, FTypeRef, FTypeDescriptor);
  } catch (...) {
    if (Describe) OCI.OCIHandleFree(Describe, OCI_HTYPE_DESCRIBE);
    try {
      // Errors while cleaning up are dropped so that the original one is raised again. Leaving the
      // session's list is needed here because the destructor will not run.
      FreeHandles();
    } catch (const Exception&) {
    }
    FSession->Dependants(sdReferences)->Remove(this);
    throw;
  }
  // Only now, since Descriptor may belong to this handle and PinType had to copy it first.
  if (Describe) OCI.OCIHandleFree(Describe, OCI_HTYPE_DESCRIBE);
}

TOracleReference::~TOracleReference() {
  try {
    FreeHandles();
  } catch (const Exception&) {
  }
  if (FSession) FSession->Dependants(sdReferences)->Remove(this);
}

void TOracleReference::Check(sword Status) { CheckObjectCall(Status, FSession, FErr); }

// Frees the REF only if it is our own, then the type, and the error handle last because the calls
// before it report through it.
void TOracleReference::FreeHandles() {
  if (FSession == nullptr) return;
  OCIEnv* Env = FSession->EnvHandle();
  if (FRef) {
    OCIRef* Ref = FRef;
    FRef = nullptr;
    Check(OCI.OCIObjectFree(Env, FErr, Ref, 0));
  }
  UnpinType(FSession, FErr, FTypeRef, FTypeDescriptor);
  if (FErr && OCI.OCIHandleFree) OCI.OCIHandleFree(FErr, OCI_HTYPE_ERROR);
  FErr = nullptr;
}

void TOracleReference::SessionHandlesFreed() {
  try {
    FreeHandles();
  } catch (const Exception&) {
  }
  // The owner's instance may go along with the handles, so an address inside it is dropped. Our
  // own slot can stay, as FreeHandles has already cleared FRef.
  if (FRefSlot != &FRef) FRefSlot = nullptr;
}

void TOracleReference::SessionDestroyed() {
  SessionHandlesFreed();
  FSession = nullptr;
}

// The indicator is asked first: any value but 0 means null, whatever the REF holds. A reference
// without a session or REF is null too, and only then is the client library asked.
bool TOracleReference::IsNull() {
  if (FIndicator && *FIndicator != 0) return true;
  if (FSession == nullptr || Ref() == nullptr) return true;
  return OCI.OCIRefIsNull(FSession->EnvHandle(), Ref()) != 0;
}

void TOracleReference::Clear() {
  if (FSession == nullptr || Ref() == nullptr) throw Exception("TOracleObject: Invalid handle");
  OCI.OCIRefClear(FSession->EnvHandle(), Ref());
  // The REF is empty by now, so this sets the indicator to -1 and tells the owner.
  ReportChange();
}

void TOracleReference::ReportChange() {
  // The whole condition decides between the two values: 0 for a REF that points somewhere,
  // otherwise -1. This comes before the owner is told, as AttributeChanged handles only the levels
  // above this attribute.
  if (FIndicator) *FIndicator = FSession && Ref() && !OCI.OCIRefIsNull(FSession->EnvHandle(), Ref()) ? 0 : -1;
  if (FOwner) FOwner->AttributeChanged(FAttributeName);
}
