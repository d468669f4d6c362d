/*
 * Checks how a property editor is chosen by type, owner class and name, and how one editor then
 * serves several selected components at once. GetComponentProperties hands out editors bound to
 * the whole selection; a write through one of them reaches both instances and tells the designer
 * once. The registered sample editors behave alike and differ in class, so the tests can tell
 * which registration won.
 */
#include "platform/DesignIntf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

class TDesignSample : public TComponent {
  DECLARE_CLASS(TDesignSample, TComponent)
  explicit TDesignSample(TComponent* Owner) : TComponent(Owner) {}
  Integer Size = 0;
  String Title;
  Variant Value;
};
IMPLEMENT_CLASS(TDesignSample, p) {
  p.Prop("Size", &TDesignSample::Size);
  p.Prop("Title", &TDesignSample::Title);
  p.Prop("Value", &TDesignSample::Value);
}

class TDerivedSample : public TDesignSample {
  DECLARE_CLASS(TDerivedSample, TDesignSample)
  explicit TDerivedSample(TComponent* Owner) : TDesignSample(Owner) {}
};
IMPLEMENT_CLASS(TDerivedSample, p) {}

class TAnyIntEditor : public TPropertyEditor {
  DECLARE_CLASS(TAnyIntEditor, TPropertyEditor)
  TAnyIntEditor() = default;
  String GetValue() override { return IntToStr(GetOrdValue()); }
  void SetValue(const String& v) override { SetOrdValue(StrToInt(v)); }
};
class TSizeEditor : public TAnyIntEditor {
  DECLARE_CLASS(TSizeEditor, TAnyIntEditor)
  TSizeEditor() = default;
};
class TDerivedSizeEditor : public TAnyIntEditor {
  DECLARE_CLASS(TDerivedSizeEditor, TAnyIntEditor)
  TDerivedSizeEditor() = default;
};
IMPLEMENT_CLASS(TAnyIntEditor, p) {}
IMPLEMENT_CLASS(TSizeEditor, p) {}
IMPLEMENT_CLASS(TDerivedSizeEditor, p) {}

struct TCountingDesigner : IDesigner {
  void Modified() override { Count++; }
  int Count = 0;
};

}  // namespace

TEST(DesignIntf, TheMostSpecificRegistrationEditsAProperty) {
  const TPropInfo* size = GetPropInfo(TDesignSample::StaticClass(), "Size");
  PTypeInfo intType = size->PropType;
  EXPECT_EQ(FindPropertyEditorClass(size, TDesignSample::StaticClass()), nullptr);
  // A null class and an empty name leave both open, so this is the fallback for any integer
  // property.
  RegisterPropertyEditor(intType, nullptr, "", TAnyIntEditor::StaticClass());
  // Registered before the entry for the base class, yet it wins for TDerivedSample: the closer
  // class decides, not the order. The lower-case name also shows that case does not count.
  RegisterPropertyEditor(intType, TDerivedSample::StaticClass(), "size", TDerivedSizeEditor::StaticClass());
  RegisterPropertyEditor(intType, TDesignSample::StaticClass(), "Size", TSizeEditor::StaticClass());
  EXPECT_EQ(FindPropertyEditorClass(size, TDesignSample::StaticClass()), TSizeEditor::StaticClass());
  EXPECT_EQ(FindPropertyEditorClass(size, TDerivedSample::StaticClass()), TDerivedSizeEditor::StaticClass());
  EXPECT_EQ(FindPropertyEditorClass(GetPropInfo(TDesignSample::StaticClass(), "Title"), TDesignSample::StaticClass()),
            nullptr);
}

TEST(DesignIntf, EditorsWriteEveryInstanceAndTellTheDesigner) {
  // Each test runs in a process of its own: this one must not lean on another's registration.
  const TPropInfo* size = GetPropInfo(TDesignSample::StaticClass(), "Size");
  RegisterPropertyEditor(size->PropType, TDesignSample::StaticClass(), "Size", TSizeEditor::StaticClass());
  TDesignSample a(nullptr), b(nullptr);
  a.Size = 3;
  TCountingDesigner designer;
  std::vector<std::unique_ptr<TPropertyEditor>> editors;
  // The callback takes ownership of each editor, so they are stored in unique_ptr at once. The
  // variant kind is taken out of the filter, which drops Value.
  GetComponentProperties({&a, &b}, tkProperties - TTypeKinds{tkVariant}, &designer,
                         [&](TPropertyEditor* e) { editors.emplace_back(e); });
  TPropertyEditor* sizeEditor = nullptr;
  std::vector<String> names;
  for (auto& e : editors) {
    names.push_back(e->GetName());
    if (e->GetName() == "Size") sizeEditor = e.get();
  }
  EXPECT_EQ(std::count(names.begin(), names.end(), "Title"), 1);
  EXPECT_EQ(std::count(names.begin(), names.end(), "Value"), 0);  // filtered out
  ASSERT_NE(sizeEditor, nullptr);
  EXPECT_EQ(sizeEditor->PropCount(), 2);
  // The first component's value is shown: a holds 3 while b still holds 0.
  EXPECT_EQ(sizeEditor->GetValue(), "3");
  sizeEditor->SetValue("8");
  EXPECT_EQ(a.Size, 8);
  EXPECT_EQ(b.Size, 8);
  EXPECT_EQ(designer.Count, 1);

  TNestedProperty nested;
  // A nested editor uses its parent's instances, so index 1 is b and the value is the 8 just
  // written.
  nested.SetParent(sizeEditor);
  EXPECT_EQ(nested.GetComponent(1), &b);
  EXPECT_EQ(nested.GetOrdValue(), 8);

  EXPECT_EQ(FindRootDesigner(&a), nullptr);
  SetRootDesigner(&a, &designer);
  EXPECT_EQ(FindRootDesigner(&a), &designer);
  // The designer is destroyed before a, so the link is cleared while both are alive.
  SetRootDesigner(&a, nullptr);
  EXPECT_EQ(FindRootDesigner(&a), nullptr);
}
