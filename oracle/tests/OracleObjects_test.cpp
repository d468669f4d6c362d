// Object types and references through a test double of the object calls:
// fakes in the entry-point table that describe canned types, hand out REFs,
// descriptors and instances, and log every call. The bundled client has no
// object types: against it a reference fails clearly.
#include "oracle/Oracle.h"

#include "OracleTestEnv.h"

#include <map>
#include <memory>
#include <set>

using namespace oratest;

namespace {

// The two structures refer to each other: an attribute may point at the type it holds, and a type
// owns its attributes.
struct TFakeType;

// One attribute as the fake describe calls report it. Type is the number answered for
// OCI_ATTR_DATA_TYPE, and Object must be set where that attribute is an embedded object or a REF.
struct TFakeAttr {
  String Name;
  ub2 Type;
  sb2 Precision = 0;
  sb1 Scale = 0;
  ub2 Size = 0;
  const TFakeType* Object = nullptr;
};

// A canned type. An object type fills Attrs; a collection fills CollectionCode and puts exactly
// the one description that is read, its element's, in Element[0].
struct TFakeType {
  String Schema, Name;
  ub2 Code = OCI_TYPECODE_OBJECT;
  std::vector<TFakeAttr> Attrs;
  ub2 CollectionCode = 0;
  std::vector<TFakeAttr> Element;
  String FullName() const { return Schema + "." + Name; }
};

// Every fake handle the client sees is one of these.
struct TFake {
  // Make indexes its label prefixes by this enum, so a new kind needs a prefix in the same
  // position.
  enum TKind { Ref, TypeParam, ListParam, AttrParam, Tdo, Instance } Kind;
  const TFakeType* Type = nullptr;
  const TFakeAttr* Attr = nullptr;
  // Set on a REF that leads to a type descriptor instead of to an instance; OCIObjectPin decides
  // by it what to hand out.
  bool TypeRef = false;
  bool Null = true;
  String Label;
  std::vector<sb2> Indicators;
  std::vector<char> Value;
};

// Swaps entries of the global OCI table while it lives. The replacements are lambdas without
// captures, so whatever they share has to be static, and two doubles must not be alive at once.
// The canned types point at one another and are registered by address, so the double must not be
// copied or moved either. Declare it before the objects under test, so that they are destroyed
// while the fakes still answer.
class TObjectDouble {
public:
  static inline std::vector<String> Calls;
  // The type of the instance that pinning an ordinary REF yields, whatever type the REF itself was
  // assigned.
  static inline const TFakeType* PinTarget = nullptr;

  TObjectDouble() {
    Calls.clear();
    Fakes().clear();
    // Taken before any entry is replaced, because the fakes forward handles they do not know to it
    // and the destructor puts it back.
    Saved = OCI;
    auto Numbered = [](const char* Name, ub2 Type, sb2 Precision = 0, sb1 Scale = 0) {
      return TFakeAttr{Name, Type, Precision, Scale, 22, nullptr};
    };
    Person = {"SCOTT", "PERSON_T", OCI_TYPECODE_OBJECT,
              {{"NAME", 1, 0, 0, 30}, Numbered("AGE", 2, 3, 0), {"BORN", 12, 0, 0, 7}}, 0, {}};
    Address = {"SCOTT", "ADDRESS_T", OCI_TYPECODE_OBJECT, {{"STREET", 9, 0, 0, 40}, Numbered("ZIP", 2, 5, 0)}, 0, {}};
    Emp = {"SCOTT", "EMP_T", OCI_TYPECODE_OBJECT,
           {Numbered("ID", 2, 5, 0), {"ADDR", 108, 0, 0, 0, &Address}, {"HIRED", 12, 0, 0, 7}}, 0, {}};
    // Precision and scale pairs on both sides of the integer limit: (9,0) and (5,-2) are expected
    // as integers, while (12,2), (0,0) and (10,0) are expected as floats.
    Numbers = {"SCOTT", "NUMBERS_T", OCI_TYPECODE_OBJECT,
               {Numbered("A", 2, 12, 2), Numbered("B", 2, 0, 0), Numbered("C", 2, 9, 0), Numbered("D", 2, 10, 0),
                Numbered("E", 2, 5, -2)},
               0, {}};
    Names = {"SCOTT", "NAMES_T", OCI_TYPECODE_NAMEDCOLLECTION, {}, OCI_TYPECODE_TABLE, {{"", 1, 0, 0, 20}}};
    Dept = {"SCOTT", "DEPT_T", OCI_TYPECODE_OBJECT, {{"DNAME", 1, 0, 0, 14}, {"MGR", 110, 0, 0, 0, &Person}}, 0, {}};
    // Registers the types under their full upper-case names. Assignment replaces the pointers left
    // by an earlier double, whose members are gone.
    for (TFakeType* T : {&Person, &Address, &Emp, &Numbers, &Names, &Dept}) Types()[T->FullName()] = T;
    PinTarget = &Person;

    OCI.OCIDescribeAny = [](OCISvcCtx*, OCIError*, dvoid* Object, ub4 Length, ub1 Kind, ub1, ub1, OCIDescribe* D) {
      const TFakeType* T = nullptr;
      if (Kind == OCI_OTYPE_NAME) {
        String Name(static_cast<const char*>(Object), Length);
        Calls.push_back("OCIDescribeAny(" + Name + ")");
        // A name without a schema is looked up in SCOTT, so PERSON_T finds SCOTT.PERSON_T. The
        // lookup is case-sensitive: a name the client failed to upper-case is not found and gives
        // OCI_ERROR.
        auto It = Types().find(Name.find('.') == String::npos ? "SCOTT." + Name : Name);
        if (It == Types().end()) return sword(OCI_ERROR);
        T = It->second;
      } else {
        TFake* F = Find(Object);
        if (F == nullptr || F->Type == nullptr) return sword(OCI_INVALID_HANDLE);
        T = F->Type;
      }
      // The describe handle comes from the real client and cannot carry a fake, so the type is
      // remembered by the handle's address for the OCIAttrGet that follows.
      Described()[D] = T;
      return sword(OCI_SUCCESS);
    };
    OCI.OCIAttrGet = [](const dvoid* Handle, ub4 HType, dvoid* Value, ub4* Size, ub4 Attr, OCIError* Err) {
      if (HType == OCI_HTYPE_DESCRIBE && Described().count(Handle)) {
        *static_cast<dvoid**>(Value) = Make(TFake::TypeParam, Described()[Handle]);
        return sword(OCI_SUCCESS);
      }
      TFake* F = Find(Handle);
      // Sessions, statements and errors keep their real handles while the double is in place, so
      // their attributes still come from the saved table.
      if (F == nullptr) return Saved.OCIAttrGet(Handle, HType, Value, Size, Attr, Err);
      // Hands out a pointer into the canned type's own string, with the length apart. Nothing is
      // copied, so the text lasts only as long as the double.
      auto Text = [&](const String& S) {
        *static_cast<const OraText**>(Value) = reinterpret_cast<const OraText*>(S.c_str());
        if (Size) *Size = ub4(S.size());
      };
      if (F->Kind == TFake::TypeParam) {
        switch (Attr) {
          case OCI_ATTR_TYPECODE: *static_cast<ub2*>(Value) = F->Type->Code; break;
          case OCI_ATTR_COLLECTION_TYPECODE: *static_cast<ub2*>(Value) = F->Type->CollectionCode; break;
          case OCI_ATTR_COLLECTION_ELEMENT: *static_cast<dvoid**>(Value) = Make(TFake::AttrParam, nullptr, &F->Type->Element[0]); break;
          case OCI_ATTR_NUM_TYPE_ATTRS: *static_cast<ub2*>(Value) = ub2(F->Type->Attrs.size()); break;
          case OCI_ATTR_LIST_TYPE_ATTRS: *static_cast<dvoid**>(Value) = Make(TFake::ListParam, F->Type); break;
          case OCI_ATTR_REF_TDO: *static_cast<dvoid**>(Value) = TypeRefOf(F->Type); break;
          // An attribute the fakes do not know fails at once, so a new question from the client
          // shows up as an error and not as an unset value.
          default: return sword(OCI_ERROR);
        }
        return sword(OCI_SUCCESS);
      }
      const TFakeAttr* A = F->Attr;
      switch (Attr) {
        case OCI_ATTR_NAME: Text(A->Name); break;
        case OCI_ATTR_DATA_TYPE: *static_cast<ub2*>(Value) = A->Type; break;
        case OCI_ATTR_DATA_SIZE: *static_cast<ub2*>(Value) = A->Size; break;
        case OCI_ATTR_PRECISION: *static_cast<sb2*>(Value) = A->Precision; break;
        case OCI_ATTR_SCALE: *static_cast<sb1*>(Value) = A->Scale; break;
        // This case and the three after it read through Object, so they may be asked only of an
        // attribute that names another type, such as ADDR or MGR.
        case OCI_ATTR_TYPE_NAME: Text(A->Object->Name); break;
        case OCI_ATTR_SCHEMA_NAME: Text(A->Object->Schema); break;
        case OCI_ATTR_TYPECODE: *static_cast<ub2*>(Value) = A->Object->Code; break;
        case OCI_ATTR_REF_TDO: *static_cast<dvoid**>(Value) = TypeRefOf(A->Object); break;
        default: return sword(OCI_ERROR);
      }
      return sword(OCI_SUCCESS);
    };
    OCI.OCIParamGet = [](const dvoid* Handle, ub4 HType, OCIError* Err, dvoid** Param, ub4 Pos) {
      TFake* F = Find(Handle);
      if (F == nullptr) return Saved.OCIParamGet(Handle, HType, Err, Param, Pos);
      *Param = Make(TFake::AttrParam, nullptr, &F->Type->Attrs[Pos - 1]);
      return sword(OCI_SUCCESS);
    };
    // A REF is returned as the fake itself, but an instance as the address of its value bytes,
    // since the caller reads and writes attributes at offsets from that address. Find accepts
    // either form.
    OCI.OCIObjectNew = [](OCIEnv*, OCIError*, const OCISvcCtx*, OCITypeCode Code, OCIType* Tdo, dvoid*, OCIDuration,
                          OCIBoolean, dvoid** Result) {
      if (Code == OCI_TYPECODE_REF) {
        TFake* R = Make(TFake::Ref);
        Calls.push_back("OCIObjectNew(REF) " + R->Label);
        *Result = R;
      } else {
        TFake* I = NewInstance(Find(Tdo)->Type);
        Calls.push_back("OCIObjectNew(" + Find(Tdo)->Type->FullName() + ") " + I->Label);
        *Result = I->Value.data();
      }
      return sword(OCI_SUCCESS);
    };
    // Copies what the source leads to into a REF that must exist already. The log names the target
    // alone.
    OCI.OCIRefAssign = [](OCIEnv*, OCIError*, const OCIRef* Source, OCIRef** Target) {
      TFake *From = Find(Source), *To = Find(*Target);
      To->Type = From->Type;
      To->TypeRef = From->TypeRef;
      To->Null = From->Null;
      Calls.push_back("OCIRefAssign(" + To->Label + ")");
      return sword(OCI_SUCCESS);
    };
    OCI.OCIObjectPin = [](OCIEnv*, OCIError*, OCIRef* Ref, OCIComplexObject*, OCIPinOpt, OCIDuration, OCILockOpt,
                          dvoid** Result) {
      TFake* R = Find(Ref);
      // Each pin of an ordinary REF makes a fresh instance, so pinning twice gives two labels.
      TFake* Pinned = R->TypeRef ? Make(TFake::Tdo, R->Type) : NewInstance(PinTarget);
      Calls.push_back("OCIObjectPin(" + R->Label + ") " + Pinned->Label);
      *Result = Pinned->Kind == TFake::Instance ? static_cast<dvoid*>(Pinned->Value.data()) : Pinned;
      return sword(OCI_SUCCESS);
    };
    OCI.OCIObjectGetInd = [](OCIEnv*, OCIError*, dvoid* Instance, dvoid** Ind) {
      *Ind = Find(Instance)->Indicators.data();
      return sword(OCI_SUCCESS);
    };
    OCI.OCIObjectFree = [](OCIEnv*, OCIError*, dvoid* Object, ub2) {
      // Logs the call and keeps the fake, so a later call on the same address can still be
      // resolved and logged.
      Calls.push_back("OCIObjectFree(" + Find(Object)->Label + ")");
      return sword(OCI_SUCCESS);
    };
    OCI.OCIObjectUnpin = [](OCIEnv*, OCIError*, dvoid* Object) {
      Calls.push_back("OCIObjectUnpin(" + Find(Object)->Label + ")");
      return sword(OCI_SUCCESS);
    };
    OCI.OCIObjectMarkUpdate = [](OCIEnv*, OCIError*, dvoid* Object) {
      Calls.push_back("OCIObjectMarkUpdate(" + Find(Object)->Label + ")");
      return sword(OCI_SUCCESS);
    };
    OCI.OCIRefClear = [](OCIEnv*, OCIRef* Ref) {
      Find(Ref)->Null = true;
      Calls.push_back("OCIRefClear(" + Find(Ref)->Label + ")");
    };
    OCI.OCIRefIsNull = [](OCIEnv*, const OCIRef* Ref) { return OCIBoolean(Find(Ref)->Null); };
  }
  ~TObjectDouble() { OCI = Saved; }

  // The calls logged since the last look, and forget them.
  std::vector<String> Take() {
    std::vector<String> Result;
    Result.swap(Calls);
    return Result;
  }
  bool Logged(const String& Call) const { return std::find(Calls.begin(), Calls.end(), Call) != Calls.end(); }

  TFakeType Person, Address, Emp, Numbers, Names, Dept;

private:
  // The type is that of the whole table, so one assignment saves or restores every entry.
  static inline decltype(OCI) Saved;
  static std::map<String, TFakeType*>& Types() {
    static std::map<String, TFakeType*> T;
    return T;
  }
  static std::map<const void*, const TFakeType*>& Described() {
    static std::map<const void*, const TFakeType*> D;
    return D;
  }
  static std::vector<std::unique_ptr<TFake>>& Fakes() {
    static std::vector<std::unique_ptr<TFake>> F;
    return F;
  }
  // Maps an address back to its fake, or gives null for one the fakes did not make. Callers that
  // forward or refuse unknown handles test for null; the others rely on being given a fake.
  static TFake* Find(const void* P) {
    for (auto& F : Fakes())
      if (F.get() == P || (F->Kind == TFake::Instance && F->Value.data() == P)) return F.get();
    return nullptr;
  }
  static TFake* Make(TFake::TKind Kind, const TFakeType* Type = nullptr, const TFakeAttr* Attr = nullptr) {
    // Runs on across tests and is not reset with the list, so a label's number cannot be known in
    // advance; tests read it from the log.
    static Integer Count = 0;
    auto F = std::make_unique<TFake>();
    F->Kind = Kind;
    F->Type = Type;
    F->Attr = Attr;
    const char* Prefix[] = {"REF", "PARAM", "LIST", "ATTR", "TDO", "INSTANCE"};
    F->Label = String(Prefix[Kind]) + IntToStr(++Count);
    // A descriptor is labelled by its type in place of a number, so that tests can write the
    // expected unpin call out in full.
    if (Kind == TFake::Tdo) F->Label = "TDO(" + Type->FullName() + ")";
    Fakes().push_back(std::move(F));
    return Fakes().back().get();
  }
  // The client's REF to a type's descriptor.
  static TFake* TypeRefOf(const TFakeType* Type) {
    TFake* R = Make(TFake::Ref, Type);
    R->TypeRef = true;
    R->Null = false;
    return R;
  }
  static TFake* NewInstance(const TFakeType* Type) {
    TFake* I = Make(TFake::Instance, Type);
    // Every indicator starts at -1, NULL, and every value byte at zero. The sizes must cover the
    // largest canned type: NUMBERS_T needs 5 * 22 = 110 value bytes, EMP_T six indicators.
    I->Indicators.assign(16, -1);
    I->Value.assign(128, 0);
    return I;
  }
};

// The expected place of one attribute: both offsets are in bytes, from the start of the value and
// of the indicator structure.
struct TLayout {
  const char* Name;
  Integer Value;
  Integer Indicator;
};

class TObjectTest : public TDatabaseTest {
protected:
  void SetUp() override {
    TDatabaseTest::SetUp();
    S = Connect();
  }
  void TearDown() override {
    S.reset();
    TDatabaseTest::TearDown();
  }
  static void ExpectLayout(TOracleObject& O, const std::vector<TLayout>& Expected, const String& Label) {
    // A wrong count leaves this helper before Expected is indexed beyond its end; the calling test
    // goes on.
    ASSERT_EQ(O.AttributeCount(), Integer(Expected.size())) << Label;
    for (Integer I = 0; I < O.AttributeCount(); I++) {
      TObjectAttribute* A = O.Attribute(I);
      EXPECT_EQ(A->Name, Expected[std::size_t(I)].Name) << Label;
      EXPECT_EQ(A->ValueOffset, Expected[std::size_t(I)].Value) << Label << " " << A->Name;
      EXPECT_EQ(A->IndicatorOffset, Expected[std::size_t(I)].Indicator) << Label << " " << A->Name;
    }
  }
  std::unique_ptr<TOracleSession> S;
};

TEST_F(TObjectTest, AttributesAreLaidOutAsTheClientLaysOutTheInstance) {
  TObjectDouble Double;
  TOracleObject Person(S.get(), "scott.person_t");
  EXPECT_EQ(Person.TypeName(), "SCOTT.PERSON_T");
  EXPECT_EQ(Person.TypeCode(), OCI_TYPECODE_OBJECT);
  // The pointer size is passed in, so both layouts are checked on any platform. NAME is a pointer,
  // AGE takes 22 bytes and BORN follows: 8 + 22 = 30 here, 4 + 22 = 26 below. Indicators take two
  // bytes each, and the first belongs to the object itself.
  Person.DescribeType(8);
  ExpectLayout(Person, {{"NAME", 0, 2}, {"AGE", 8, 4}, {"BORN", 30, 6}}, "PERSON_T, 8-byte pointers");
  Person.DescribeType(4);
  ExpectLayout(Person, {{"NAME", 0, 2}, {"AGE", 4, 4}, {"BORN", 26, 6}}, "PERSON_T, 4-byte pointers");
  EXPECT_EQ(Person.AttributeByName("AGE", true)->AttributeType, otInteger);
  EXPECT_EQ(Person.AttributeByName("NAME", true)->AttributeType, otString);
  EXPECT_EQ(Person.AttributeByName("BORN", true)->AttributeType, otDate);

  TOracleObject Numbers(S.get(), "NUMBERS_T");
  Integer Expected[] = {otFloat, otFloat, otInteger, otFloat, otInteger};
  for (Integer I = 0; I < 5; I++) EXPECT_EQ(Numbers.Attribute(I)->AttributeType, Expected[I]) << Numbers.Attribute(I)->Name;

  TOracleObject Emp(S.get(), "SCOTT.EMP_T");
  // ID ends at 22, and the embedded ADDR is aligned to 24 for either pointer size. Its members are
  // listed after it under dotted names, and ADDR has an indicator of its own at 4 before those of
  // STREET and ZIP.
  Emp.DescribeType(4);
  ExpectLayout(Emp, {{"ID", 0, 2}, {"ADDR", 24, 4}, {"ADDR.STREET", 24, 6}, {"ADDR.ZIP", 28, 8}, {"HIRED", 50, 10}},
               "EMP_T, 4-byte pointers");
  Emp.DescribeType(8);
  ExpectLayout(Emp, {{"ID", 0, 2}, {"ADDR", 24, 4}, {"ADDR.STREET", 24, 6}, {"ADDR.ZIP", 32, 8}, {"HIRED", 54, 10}},
               "EMP_T, 8-byte pointers");
  TObjectAttribute* Addr = Emp.AttributeByName("addr", true);
  EXPECT_EQ(Addr->TypeName, "SCOTT.ADDRESS_T");
  EXPECT_FALSE(Addr->IsCollection);

  TOracleObject Names(S.get(), "NAMES_T");
  EXPECT_EQ(Names.TypeCode(), OCI_TYPECODE_NAMEDCOLLECTION);
  EXPECT_EQ(Names.CollectionTypeCode(), OCI_TYPECODE_TABLE);
  // A collection shows its element type as a single attribute.
  ASSERT_EQ(Names.AttributeCount(), 1);
  EXPECT_EQ(Names.Attribute(0)->AttributeType, otString);
}

TEST_F(TObjectTest, AttributesByNameAndTheIndicatorsOfAChange) {
  TObjectDouble Double;
  TOracleObject Person(S.get(), "PERSON_T");
  EXPECT_EQ(Person.AttributeByName("name", false), Person.Attribute(0));
  EXPECT_EQ(Person.AttributeByName("X", false), nullptr);
  EXPECT_EQ(ErrorOf([&] { Person.AttributeByName("X", true); }), "Unknown attribute: X");

  TOracleObject Emp(S.get(), "EMP_T");
  // Drops the calls made while constructing, so that the next look shows only what the change
  // caused.
  Double.Take();
  auto* Ind = static_cast<sb2*>(Emp.Indicator());
  EXPECT_FALSE(Emp.Marked());
  Emp.AttributeChanged("ADDR.ZIP");
  EXPECT_TRUE(Emp.Marked());
  auto Calls = Double.Take();
  ASSERT_EQ(Calls.size(), 1u);
  // Only the beginning is compared, because the instance number after it varies.
  EXPECT_EQ(Calls[0].rfind("OCIObjectMarkUpdate(INSTANCE", 0), 0u);
  // The object (offset 0) and ADDR (offset 4) are no longer NULL; ZIP itself and the rest stay.
  EXPECT_EQ((std::vector<sb2>(Ind, Ind + 6)), (std::vector<sb2>{0, -1, 0, -1, -1, -1}));
}

TEST_F(TObjectTest, AReferenceByNameDescribesTheUpperCasedTypeAndClears) {
  TObjectDouble Double;
  TOracleReference R(S.get(), "scott.address_t");
  EXPECT_TRUE(Double.Logged("OCIDescribeAny(SCOTT.ADDRESS_T)"));
  EXPECT_EQ(R.Name(), "OracleReference" + IntToStr(R.InstanceNumber()));
  // Forgets the describe and creation calls; the clear must add exactly one.
  Double.Take();
  R.Clear();
  EXPECT_EQ(Double.Take().size(), 1u);
  EXPECT_TRUE(R.IsNull());

  // A REF attribute reports its change to the object it lies in.
  TOracleObject Dept(S.get(), "DEPT_T");
  // The instance holds a REF in MGR's slot.
  OCIRef* Held = nullptr;
  OCI.OCIObjectNew(nullptr, nullptr, nullptr, OCI_TYPECODE_REF, nullptr, nullptr, OCI_DURATION_SESSION, 1,
                   reinterpret_cast<dvoid**>(&Held));
  OCI.OCIRefClear(nullptr, Held);
  // A REF attribute is stored in the instance as a pointer. The fake instance is all zero, so
  // without this the slot would hold no REF for ReferenceAttribute to work on.
  std::memcpy(static_cast<char*>(Dept.Instance()) + Dept.AttributeByName("MGR", true)->ValueOffset, &Held, sizeof Held);
  TOracleReference* Mgr = Dept.ReferenceAttribute("MGR");
  EXPECT_EQ(Mgr->TypeName(), "SCOTT.PERSON_T");
  auto* Ind = static_cast<sb2*>(Dept.Indicator());
  // MGR's indicator is at byte 4, the third sb2. It is set to not NULL first, so that the -1
  // expected below can only come from Clear.
  Ind[2] = 0;
  Mgr->Clear();
  EXPECT_EQ(Ind[2], -1);
  EXPECT_EQ(Ind[0], 0);
  EXPECT_TRUE(Dept.Marked());
  EXPECT_EQ(ErrorOf([&] { Dept.ReferenceAttribute("DNAME"); }), "Attribute DNAME is not a reference");
}

TEST_F(TObjectTest, FreeingAnObjectFreesOrUnpinsWhatItHolds) {
  TObjectDouble Double;
  String Instance, TypeRef;
  {
    TOracleObject Person(S.get(), "PERSON_T");
    auto Calls = Double.Take();
    for (const String& C : Calls) {
      // The lengths skip the prefixes, 29 and 18 characters, and leave the label. The first REF
      // created is the one the object keeps for its type descriptor.
      if (C.rfind("OCIObjectNew(SCOTT.PERSON_T) ", 0) == 0) Instance = C.substr(29);
      if (TypeRef.empty() && C.rfind("OCIObjectNew(REF) ", 0) == 0) TypeRef = C.substr(18);
    }
    ASSERT_FALSE(Instance.empty());
  }
  auto Calls = Double.Take();
  // The order is part of the check: the instance goes first, then the REF to its type, and the
  // pinned descriptor last.
  EXPECT_EQ(Calls, (std::vector<String>{"OCIObjectFree(" + Instance + ")", "OCIObjectFree(" + TypeRef + ")",
                                        "OCIObjectUnpin(TDO(SCOTT.PERSON_T))"}));

  TOracleReference R(S.get(), "PERSON_T");
  {
    TOracleObject Pinned(S.get());
    Double.Take();
    Pinned.PinReference(&R);
    Calls = Double.Take();
    ASSERT_GE(Calls.size(), 1u);
    // The pin is the first call logged and reads like "OCIObjectPin(REF7) INSTANCE8"; what follows
    // the bracket is the instance's label.
    Instance = Calls[0].substr(Calls[0].find(") ") + 2);
    EXPECT_EQ(Pinned.AttributeCount(), 3);
  }
  Calls = Double.Take();
  ASSERT_EQ(Calls.size(), 3u);
  // A pinned instance is unpinned, not freed, because the object did not create it.
  EXPECT_EQ(Calls[0], "OCIObjectUnpin(" + Instance + ")");
  EXPECT_EQ(Calls[1].rfind("OCIObjectFree(REF", 0), 0u);
  EXPECT_EQ(Calls[2], "OCIObjectUnpin(TDO(SCOTT.PERSON_T))");

  // An object outliving its session let go of everything when the session went.
  auto Other = Connect();
  // A raw pointer, so that the test decides when the object goes: after its session.
  auto* Late = new TOracleObject(Other.get(), "PERSON_T");
  Double.Take();
  Other.reset();
  EXPECT_EQ(Double.Take().size(), 3u);
  delete Late;
  EXPECT_TRUE(Double.Take().empty());
}

TEST_F(TObjectTest, TheBundledClientRefusesObjectTypesClearly) {
  try {
    TOracleReference R(S.get(), "scott.address_t");
    ADD_FAILURE() << "no error";
  } catch (const EOracleError& E) {
    EXPECT_EQ(E.ErrorCode, 3001);
    EXPECT_NE(E.Message().find("is not supported by liteoci"), String::npos) << E.Message();
  }
  EXPECT_EQ(ErrorOf([&] { TOracleObject O(S.get(), "PERSON_T"); }).find("ORA-03001"), 0u);
  // This session never logs on. The object is refused even without a type name, so the check comes
  // before any describe.
  TOracleSession Idle(nullptr);
  EXPECT_EQ(ErrorOf([&] { TOracleObject O(&Idle); }), "Not logged on");
  EXPECT_EQ(ErrorOf([&] { TOracleReference R(&Idle, "PERSON_T"); }), "Not logged on");
  // The session goes on working.
  TOracleQuery Q(nullptr);
  Q.SetSession(S.get());
  Q.SQL()->SetText("select 7 from dual");
  Q.Execute();
  EXPECT_EQ(Q.FieldAsInteger(0), 7);
  // A constructor that failed must not leave its object listed with the session. LockList keeps
  // the list locked until UnlockList, so the two go in pairs.
  EXPECT_EQ(S->Dependants(sdReferences)->LockList()->Count(), 0);
  S->Dependants(sdReferences)->UnlockList();
  EXPECT_EQ(S->Dependants(sdObjects)->LockList()->Count(), 0);
  S->Dependants(sdObjects)->UnlockList();
}

}  // namespace
