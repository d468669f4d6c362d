/*
 * Exercises the run-time class and property system through small test components: class
 * references, the class registry, reading and writing properties by name, events, sets and the
 * release of objects. Most tests write through one route, such as a property name, a text or a
 * variant, and read back through another, such as the member itself, so both sides must agree. The
 * class registry, the freed hook and the probe globals outlive a single test, so tests that touch
 * them clear or restore what they use. The last part checks the order of destruction: destructors
 * first, then the hook or the class's own release of the memory.
 */
#include "platform/Classes.h"
#include "platform/TypInfo.h"
#include "platform/tests/TestComponents.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(ClassReference, NamesAncestryAndVirtualConstruction) {
  TTestButton b(nullptr);
  EXPECT_EQ(b.ClassName(), "TTestButton");
  EXPECT_EQ(b.ClassType(), TTestButton::StaticClass());
  EXPECT_EQ(b.ClassParent(), TComponent::StaticClass());
  EXPECT_TRUE(b.InheritsFrom(TPersistent::StaticClass()));
  EXPECT_TRUE(b.InheritsFrom(TObject::StaticClass()));
  EXPECT_FALSE(b.InheritsFrom(TCollection::StaticClass()));
  EXPECT_TRUE(b.ClassNameIs("ttestbutton"));

  TComponent owner(nullptr);
  // The name is found regardless of case, and Create on the returned reference builds a
  // TTestButton although the static type knows only TComponent.
  TComponentClass cls = FindClass("TTESTBUTTON");
  TComponent* made = cls->Create(&owner);
  EXPECT_EQ(made->ClassType(), TTestButton::StaticClass());
  EXPECT_EQ(made->Owner(), &owner);
  EXPECT_NE(dynamic_cast<TTestButton*>(made), nullptr);
  // Abstract and non-component classes cannot be made with an owner.
  EXPECT_THROW(TStrings::StaticClass()->Create(&owner), EComponentError);
  // NewInstance takes no owner, so it also works for a class that is not a component; the caller
  // must hold the result, here in a unique_ptr.
  std::unique_ptr<TObject> list(TStringList::StaticClass()->NewInstance());
  EXPECT_EQ(list->ClassName(), "TStringList");
}

TEST(ClassRegistry, FindsRegisteredClassesAndRefusesNameClashes) {
  EXPECT_EQ(GetClass("TTestForm"), TTestForm::StaticClass());
  EXPECT_EQ(GetClass("TNoSuchClass"), nullptr);
  try {
    FindClass("TNoSuchClass");
    // GetClass reports an unknown name with null, FindClass by throwing. Without FAIL a FindClass
    // that returned normally would pass unnoticed.
    FAIL();
  } catch (const EClassNotFound& e) {
    EXPECT_EQ(e.Message(), "Class TNoSuchClass not found");
  }
  RegisterClasses({TTestButton::StaticClass(), TTestPanel::StaticClass()});  // again: no harm
  // Same name as a registered class but a different TClassInfo, which is what makes it a clash. It
  // is static because the registry deals in pointers to these objects, so the address must stay
  // valid after the test.
  static const TClassInfo impostor("TTestButton", TComponent::StaticClass(), nullptr, nullptr, nullptr, nullptr);
  EXPECT_THROW(RegisterClass(&impostor), EFilerError);
}

TEST(ClassRegistry, ARegistrationOnPurposeReplacesAClassThatOnlyRegisteredItself) {
  // Two libraries' classes whose names differ only in case: whichever static initialiser runs
  // first, the one registered on purpose is found and the program starts.
  static const TClassInfo automatic("TCaseTwin", TComponent::StaticClass(), nullptr, nullptr, nullptr, nullptr);
  static const TClassInfo explicitOne("TCASETWIN", TComponent::StaticClass(), nullptr, nullptr, nullptr, nullptr);
  static const TClassInfo another("TCaseTWIN", TComponent::StaticClass(), nullptr, nullptr, nullptr, nullptr);
  // The name is free, so the automatic entry takes it; the explicit one then displaces it and
  // cannot be displaced in turn by a later automatic one.
  typinfo_detail::AutoRegisterClass(&automatic);
  EXPECT_EQ(GetClass("TCaseTwin"), &automatic);
  RegisterClass(&explicitOne);
  EXPECT_EQ(GetClass("TCaseTwin"), &explicitOne);
  typinfo_detail::AutoRegisterClass(&automatic);  // later: stays out
  EXPECT_EQ(GetClass("TCaseTwin"), &explicitOne);
  // Two explicit registrations of different classes under one name are an error, even when the
  // spelling differs in case.
  EXPECT_THROW(RegisterClass(&another), EFilerError);
  // Removing the explicit entry does not bring the automatic one back: the name ends up unknown,
  // which also leaves the registry without this test's names.
  UnRegisterClass(&explicitOne);
  EXPECT_EQ(GetClass("TCaseTwin"), nullptr);
}

TEST(Reflection, PropertiesInDeclarationOrderWithKinds) {
  std::vector<String> names;
  for (const TPropInfo* p : GetPropList(TTestButton::StaticClass())) names.push_back(p->Name);
  // The whole list is compared in order, so adding, removing or moving a published property of
  // TTestButton means changing it here too.
  EXPECT_EQ(names, (std::vector<String>{"Name", "Tag", "Caption", "Enabled", "Font", "Kind", "Ratio", "Big",
                                        "Letter", "Peer", "Lines", "Items", "Value", "OnClick"}));
  struct Case {
    const char* Name;
    TTypeKind Kind;
  } cases[] = {{"Tag", tkInt64},   {"Caption", tkLString}, {"Enabled", tkEnumeration}, {"Font", tkClass},
               {"Kind", tkEnumeration}, {"Ratio", tkFloat}, {"Letter", tkChar},     {"OnClick", tkMethod}};
  TTestButton b(nullptr);
  // The streamed name tells which property failed, since all cases share this one line.
  for (const auto& c : cases) EXPECT_EQ(PropType(&b, c.Name), c.Kind) << c.Name;
  EXPECT_EQ(GetPropInfo(&b, "caption")->Name, "Caption");
  EXPECT_EQ(GetPropInfo(&b, "Nope"), nullptr);
  // Caption exists but is a tkLString, so the kind filter gives the same null as an unknown name.
  EXPECT_EQ(GetPropInfo(&b, "Caption", TTypeKinds{tkInteger}), nullptr);
  EXPECT_EQ(GetPropList(&b, tkMethods).size(), 1u);
  EXPECT_TRUE(IsPublishedProp(&b, "Peer"));
  EXPECT_EQ(GetObjectPropClass(&b, "Font"), TTestFont::StaticClass());
}

TEST(Reflection, ReadsAndWritesEveryKind) {
  TTestButton b(nullptr);
  SetStrProp(&b, "Caption", "Go");
  EXPECT_EQ(b.Caption, "Go");
  EXPECT_EQ(GetStrProp(&b, "Caption"), "Go");
  SetOrdProp(&b, "Tag", 42);
  EXPECT_EQ(b.Tag(), 42);
  // Names are matched without regard to case, while reading gives back the declared spelling.
  SetEnumProp(&b, "Kind", "BKCANCEL");
  EXPECT_EQ(b.Kind, bkCancel);
  EXPECT_EQ(GetEnumProp(&b, "Kind"), "bkCancel");
  SetOrdProp(&b, "Enabled", 0);
  EXPECT_FALSE(b.Enabled);
  EXPECT_EQ(GetEnumProp(&b, "Enabled"), "False");
  SetFloatProp(&b, "Ratio", 0.25);
  EXPECT_DOUBLE_EQ(GetFloatProp(&b, "Ratio"), 0.25);
  SetOrdProp(&b, "Letter", 'z');
  EXPECT_EQ(b.Letter, 'z');

  // The property yields the button's own font, not a copy, so the style set through this pointer
  // lands in the button.
  auto* font = static_cast<TTestFont*>(GetObjectProp(&b, "Font"));
  EXPECT_EQ(font, b.Font());
  SetSetProp(font, "Style", "[fsItalic,fsBold]");
  EXPECT_EQ(font->Style, (TTestFontStyles{fsBold, fsItalic}));
  // A set keeps membership, not the order of writing: italic, bold comes back as bold, italic. The
  // last argument asks for the brackets.
  EXPECT_EQ(GetSetProp(font, "Style", true), "[fsBold,fsItalic]");

  TTestButton other(nullptr);
  SetObjectProp(&b, "Peer", &other);
  EXPECT_EQ(b.Peer(), &other);
  TTestPanel panel(nullptr);
  EXPECT_THROW(SetObjectProp(&b, "Peer", &panel), EInvalidCast);
  // Null passes the class check that refused the panel. It also drops the reference to other,
  // which is destroyed before b.
  SetObjectProp(&b, "Peer", nullptr);

  // Strings, enumerations, sets and numbers as text.
  const TPropInfo* kind = GetPropInfo(&b, "Kind");
  SetPropText(&b, kind, "bkOK");
  EXPECT_EQ(GetPropText(&b, kind), "bkOK");
  SetPropText(&b, GetPropInfo(&b, "Tag"), "-7");
  EXPECT_EQ(b.Tag(), -7);
  // The whole text must be a number; "7x" is not taken as 7.
  EXPECT_THROW(SetPropText(&b, GetPropInfo(&b, "Tag"), "7x"), EPropertyConvertError);
  EXPECT_THROW(SetPropText(&b, kind, "bkNope"), EPropertyConvertError);

  EXPECT_THROW(GetStrProp(&b, "Nope"), EPropertyError);
  // GetStrProp does not convert: the property exists, but its kind is not a string.
  EXPECT_THROW(GetStrProp(&b, "Tag"), EPropertyConvertError);
  EXPECT_THROW(SetObjectProp(&b, "Items", nullptr), EPropertyError);  // read-only
}

TEST(Reflection, PropertiesAsVariants) {
  TTestButton b(nullptr);
  SetPropValue(&b, "Caption", "Hi");
  SetPropValue(&b, "Kind", "bkOK");
  SetPropValue(&b, "Enabled", false);
  // The variant is converted to the property's kind: the text "12" becomes the integer 12, and
  // below the integer 2 becomes 2.0.
  SetPropValue(&b, "Tag", "12");
  SetPropValue(&b, "Ratio", 2);
  SetPropValue(&b, "Value", Null());
  EXPECT_EQ(b.Caption, "Hi");
  EXPECT_EQ(b.Kind, bkOK);
  EXPECT_FALSE(b.Enabled);
  EXPECT_EQ(b.Tag(), 12);
  EXPECT_DOUBLE_EQ(b.Ratio, 2.0);
  EXPECT_TRUE(VarIsNull(b.Value));
  EXPECT_EQ(VarToStr(GetPropValue(&b, "Kind")), "bkOK");
  // By default an enumeration reads as its name; false asks for the ordinal, 1 for bkOK.
  EXPECT_EQ(GetPropValue(&b, "Kind", false).AsInteger(), 1);
  // A Boolean stays a Boolean variant here, although its property kind is tkEnumeration.
  EXPECT_EQ(VarType(GetPropValue(&b, "Enabled")), varBoolean);
  EXPECT_EQ(VarType(GetPropValue(&b, "Caption")), varString);
  // An empty set reads as empty text without brackets, and the write below accepts a name without
  // them. This check must come before that write.
  EXPECT_EQ(VarToStr(GetPropValue(b.Font(), "Style")), "");
  SetPropValue(b.Font(), "Style", "fsBold");
  EXPECT_TRUE(b.Font()->Style.Contains(fsBold));
  EXPECT_THROW(GetPropValue(&b, "Font"), EPropertyConvertError);
  EXPECT_THROW(SetPropValue(&b, "Kind", "bkNope"), EPropertyConvertError);
}

TEST(Reflection, EnumerationNamesAndValues) {
  // The null pointer only carries the enumeration's type to the call; there is no value behind it.
  PTypeInfo ti = VeltraneEnumInfo(static_cast<TTestButtonKind*>(nullptr));
  EXPECT_EQ(ti->Name, "TTestButtonKind");
  EXPECT_EQ(GetEnumName(ti, bkCancel), "bkCancel");
  // Lookups that fail do not throw: an ordinal out of range gives an empty name, an unknown name
  // gives -1, so callers must test for these.
  EXPECT_EQ(GetEnumName(ti, 9), "");
  EXPECT_EQ(GetEnumValue(ti, "bkok"), bkOK);
  EXPECT_EQ(GetEnumValue(ti, "bkNope"), -1);
  EXPECT_EQ(GetEnumName(BooleanTypeInfo(), 1), "True");
  EXPECT_EQ(GetEnumName(VeltraneEnumInfo(static_cast<TComponentStateItem*>(nullptr)), csDestroying), "csDestroying");
}

TEST(Reflection, StoredAndDefaultDecideWhatIsWritten) {
  TTestButton b(nullptr);
  EXPECT_FALSE(IsStoredProp(&b, GetPropInfo(&b, "Name")));  // the header carries the name
  EXPECT_TRUE(IsStoredProp(&b, GetPropInfo(&b, "Caption")));
  EXPECT_EQ(GetPropInfo(&b, "Enabled")->Default, 1);
  EXPECT_EQ(GetPropInfo(&b, "Ratio")->Default, TPropInfo::NoDefault);
}

TEST(Events, MethodPointersCompareByObjectAndMethod) {
  TTestForm f1(nullptr), f2(nullptr);
  TNotifyEvent none;
  EXPECT_TRUE(none == nullptr);
  EXPECT_FALSE(Assigned(none));
  none(nullptr);  // calling an empty event does nothing

  TNotifyEvent a(&f1, &TTestForm::Button1Click);
  TNotifyEvent b = TMethodEvent(&f1, &TTestForm::Button1Click);
  TNotifyEvent c(&f2, &TTestForm::Button1Click);
  TNotifyEvent d(&f1, &TTestForm::FormCreate);
  // Equality needs both halves: c differs from a in the object, d in the method.
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(a == c);
  EXPECT_FALSE(a == d);
  EXPECT_FALSE(a == nullptr);
  EXPECT_EQ(a.Data(), &f1);
  // The call runs on f1, the bound object; f2 is merely the sender passed along.
  a(&f2);
  EXPECT_EQ(f1.Clicks, 1);
  EXPECT_EQ(f1.LastSender, &f2);

  int calls = 0;
  TNotifyEvent lambda = [&](TObject*) { ++calls; };
  TNotifyEvent copy = lambda;
  lambda(nullptr);
  EXPECT_EQ(calls, 1);
  // A lambda offers no object and method to compare, yet a copy of the event still equals its
  // source.
  EXPECT_TRUE(copy == lambda);
  EXPECT_FALSE(copy == a);

  TMethodEvent<bool(int)> even = [](int n) { return n % 2 == 0; };
  EXPECT_TRUE(even(4));
  TMethodEvent<bool(int)> empty;
  // An empty event with a result returns false. The 4 matters, since the even test above gives
  // true for it.
  EXPECT_FALSE(empty(4));
}

TEST(Events, PublishedMethodsBindByName) {
  TTestForm form(nullptr);
  TTestButton button(nullptr);
  TMethod m = form.MethodAddress("button1click");
  ASSERT_TRUE(m.Assigned());
  EXPECT_EQ(m.Data, &form);
  EXPECT_EQ(m.Name, "Button1Click");
  EXPECT_FALSE(form.MethodAddress("Nope").Assigned());

  SetMethodProp(&button, "OnClick", m);
  button.OnClick(&button);
  EXPECT_EQ(form.Clicks, 1);
  TMethod back = GetMethodProp(&button, "OnClick");
  EXPECT_TRUE(back == m);
  EXPECT_EQ(form.MethodName(back), "Button1Click");
  // Bound in code, the method is still found by its published name.
  button.OnClick = TNotifyEvent(&form, &TTestForm::FormCreate);
  EXPECT_EQ(form.MethodName(GetMethodProp(&button, "OnClick")), "FormCreate");
  EXPECT_EQ(GetPropText(&button, GetPropInfo(&button, "OnClick")), "FormCreate");

  // An unassigned TMethod is accepted and clears the event, as below, so the throw shows that the
  // method was found and its signature refused.
  EXPECT_THROW(SetMethodProp(&button, "OnClick", form.MethodAddress("WrongSignature")), EInvalidCast);
  // The extra parentheses keep this an expression; without them the statement would declare a new
  // variable m.
  EXPECT_THROW((TMethodEvent<void(int)>(m)), EInvalidCast);
  SetMethodProp(&button, "OnClick", TMethod());
  EXPECT_FALSE(Assigned(button.OnClick));
}

TEST(Sets, IncludeExcludeAndOperators) {
  TTestFontStyles s{fsBold};
  s << fsItalic;
  EXPECT_TRUE(s.Contains(fsItalic));
  // The set goes from {fsBold} to {fsBold, fsItalic} to {fsItalic}; both operators change it in
  // place.
  s >> fsBold;
  EXPECT_FALSE(s.Contains(fsBold));
  TTestFontStyles all{fsBold, fsItalic, fsUnderline};
  EXPECT_TRUE(s <= all);
  // Minus is difference, times is intersection, and <= above tests for a subset.
  EXPECT_EQ(all - s, (TTestFontStyles{fsBold, fsUnderline}));
  EXPECT_EQ(all * s, s);
  EXPECT_TRUE((s + TTestFontStyles{}) == s);
  EXPECT_TRUE(TTestFontStyles().Empty());
}

}  // namespace

namespace {
// One flag serves all probes, so it is meaningful only while at most one probe exists at a time.
bool gProbeAlive = false;
std::vector<std::pair<TObject*, bool>> gFreedSeen;  // the object, and whether it was still alive
struct TFreedProbe : TObject {
  TFreedProbe() { gProbeAlive = true; }
  ~TFreedProbe() override { gProbeAlive = false; }
};
}  // namespace

// The hook hears every release, by delete or Free, once the destructors ran.
TEST(ObjectFreedHook, HearsEveryReleaseAfterTheDestructors) {
  gFreedSeen.clear();
  SetObjectFreedHook([](TObject* obj) { gFreedSeen.push_back({obj, gProbeAlive}); });
  auto* a = new TFreedProbe();
  delete a;
  auto* b = new TFreedProbe();
  b->Free();
  // The hook is global and must be removed, or it would go on recording in later tests. The third
  // probe proves the removal: the count stays at two.
  SetObjectFreedHook(nullptr);
  delete new TFreedProbe();
  ASSERT_EQ(gFreedSeen.size(), 2u);
  EXPECT_EQ(gFreedSeen[0], std::make_pair(static_cast<TObject*>(a), false));
  EXPECT_EQ(gFreedSeen[1], std::make_pair(static_cast<TObject*>(b), false));
}

namespace {
std::vector<void*> gReleased;
// Instances made in memory of a store of the class's own: here the heap, with each
// return counted.
struct TStoredProbe : TObject {
  template <class T>
  static T* Make() {
    // Memory comes from the global operator new, sized for T, and must go back through the
    // matching operator delete in InstanceRelease. T is named by the caller, so derived classes
    // are made the same way.
    return new (::operator new(sizeof(T))) T();
  }
  TInstanceRelease InstanceRelease() const override {
    // The function receives just the address, because the object is already destroyed when it
    // runs.
    return [](void* memory) {
      gReleased.push_back(memory);
      ::operator delete(memory);
    };
  }
};
struct TStoredProbeChild : TStoredProbe {
  // The text makes the derived object own memory of its own, which is lost if its destructor is
  // skipped.
  String Name = "a name longer than a short string keeps";
};
}  // namespace

// Memory goes back through the object's release, after the destructors, by delete
// or Free, also from a derived class and through a pointer to the root.
TEST(ObjectFreedHook, AClassWithAStoreOfItsOwnTakesItsMemoryBack) {
  gReleased.clear();
  auto* a = TStoredProbe::Make<TStoredProbe>();
  delete a;
  auto* b = TStoredProbe::Make<TStoredProbeChild>();
  TObject* root = b;
  root->Free();
  auto* c = TStoredProbe::Make<TStoredProbeChild>();
  delete static_cast<TObject*>(c);
  // The addresses must match those Make returned, in order of release, even where the object was
  // freed as a TObject.
  EXPECT_EQ(gReleased, (std::vector<void*>{a, b, c}));
  // TFreedProbe does not override InstanceRelease, so the count stays at three.
  delete new TFreedProbe();
  EXPECT_EQ(gReleased.size(), 3u);
}
