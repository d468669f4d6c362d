/*
 * Tests the property editor for Variant properties and the nested editor that shows and changes
 * the variant's type. A small holder component publishes one Variant; the helpers collect its
 * editor, and that editor's nested one, through callbacks. The tests then change the variant
 * directly or through an editor and check the other side.
 */
#include "toolkit/dcVarPropEd.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class TVarHolder : public TComponent {
  DECLARE_CLASS(TVarHolder, TComponent)
  explicit TVarHolder(TComponent* Owner) : TComponent(Owner) {}
  Variant Value;
};
IMPLEMENT_CLASS(TVarHolder, p) { p.Prop("Value", &TVarHolder::Value); }

// The editor GetComponentProperties makes for the holder's Value.
std::unique_ptr<TPropertyEditor> ValueEditor(TVarHolder* Holder) {
  // The callback hands over ownership of the editor. With a second Variant property on the holder,
  // the last one reported would win.
  std::unique_ptr<TPropertyEditor> editor;
  GetComponentProperties({Holder}, TTypeKinds{tkVariant}, nullptr, [&](TPropertyEditor* e) { editor.reset(e); });
  return editor;
}

std::unique_ptr<TPropertyEditor> TypeEditor(TPropertyEditor* Parent) {
  std::unique_ptr<TPropertyEditor> nested;
  Parent->GetProperties([&](TPropertyEditor* e) { nested.reset(e); });
  return nested;
}

}  // namespace

TEST(VariantPropertyEditor, ShowsAndSetsTheValueInItsType) {
  RegisterVariantPropertyEditor();
  TVarHolder h(nullptr);
  std::unique_ptr<TPropertyEditor> editor = ValueEditor(&h);
  ASSERT_NE(dynamic_cast<TDCVariantProperty*>(editor.get()), nullptr);
  EXPECT_TRUE(editor->GetAttributes().Contains(paSubProperties));
  h.Value = true;
  EXPECT_EQ(editor->GetValue(), "True");
  h.Value = false;
  EXPECT_EQ(editor->GetValue(), "False");
  // New text is converted to the type the variant already holds, so 42 stays an integer. Null has
  // no type to keep, and the text is stored as a string.
  h.Value = Variant(7);
  editor->SetValue("42");
  EXPECT_EQ(VarType(h.Value), varInteger);
  EXPECT_EQ(h.Value.AsInteger(), 42);
  h.Value = Null();
  editor->SetValue("42");
  EXPECT_EQ(VarType(h.Value), varString);
  EXPECT_EQ(h.Value.AsString(), "42");
}

TEST(VariantPropertyEditor, TheNestedTypeListsAndConvertsTypes) {
  TVarHolder h(nullptr);
  std::unique_ptr<TPropertyEditor> editor = ValueEditor(&h);
  std::unique_ptr<TPropertyEditor> type = TypeEditor(editor.get());
  ASSERT_NE(type, nullptr);
  EXPECT_EQ(type->GetName(), "Type");
  EXPECT_EQ(type->GetAttributes(), TPropertyAttributes{paValueList});
  std::vector<String> names;
  type->GetValues([&](const String& n) { names.push_back(n); });
  EXPECT_EQ(names, (std::vector<String>{"Boolean", "Byte", "Currency", "Date", "Double", "Integer", "Null", "OleStr",
                                        "Single", "Smallint", "String"}));
  h.Value = Variant(5);
  EXPECT_EQ(type->GetValue(), "Integer");
  // A 64-bit integer is not among the listed types and is shown as Null.
  h.Value = Variant(static_cast<long long>(5));
  EXPECT_EQ(type->GetValue(), "Null");
  h.Value = Variant(5);
  type->SetValue("double");
  EXPECT_EQ(VarType(h.Value), varDouble);
  EXPECT_EQ(h.Value.AsDouble(), 5.0);

  struct Case {
    const char* Name;
    TVarType Type;
  } fromNull[] = {{"String", varString}, {"OleStr", varOleStr}, {"Integer", varInteger}, {"Unknown", varInteger}};
  // Null has no value to carry over, so the result is the target type's zero or blank. A name that
  // is not in the list is taken as Integer.
  for (const Case& c : fromNull) {
    h.Value = Null();
    type->SetValue(c.Name);
    EXPECT_EQ(VarType(h.Value), c.Type) << c.Name;
    EXPECT_EQ(VarToStr(h.Value), c.Type == varInteger ? "0" : "") << c.Name;
  }
}
