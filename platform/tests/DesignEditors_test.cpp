/*
 * Checks how an editor is found for a component or a property, and how the stock property editors
 * turn values into text and back. The tests drive editors over sample components whose fields are
 * of different kinds, with no form and no working designer behind them. Registrations are kept for
 * the whole process and are not taken back here, so a lookup that expects nothing has to run
 * before the registration that would answer it. Component editors belong to the caller, which is
 * why they go straight into unique_ptr.
 */
#include "platform/DesignEditors.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/Controls.h"
#include "platform/Graphics.h"
#include "platform/Menus.h"

namespace {

VELTRANE_ENUM(TShade, shLight, shMedium, shDark);

class TEditedSample : public TComponent {
  DECLARE_CLASS(TEditedSample, TComponent)
  explicit TEditedSample(TComponent* Owner) : TComponent(Owner) {}
  Integer Count = 0;
  TColor Color = clBlack;
  TCursor Cursor = crDefault;
  TShade Shade = shLight;
  TSet<TShade> Shades;
  char Mark = 'a';
  double Ratio = 0;
  TShortCut Key = 0;
  TComponent* Buddy = nullptr;
};
IMPLEMENT_CLASS(TEditedSample, p) {
  p.Prop("Count", &TEditedSample::Count);
  // The pair of converters, text to number and number to text, is what lets an editor for plain
  // integers take and show clRed here.
  p.Prop("Color", &TEditedSample::Color).Idents(ColorIdentToInt, ColorIntToIdent);
  p.Prop("Cursor", &TEditedSample::Cursor).Idents(IdentToCursor, CursorToIdent);
  p.Prop("Shade", &TEditedSample::Shade);
  p.Prop("Shades", &TEditedSample::Shades);
  p.Prop("Mark", &TEditedSample::Mark);
  p.Prop("Ratio", &TEditedSample::Ratio);
  p.Prop("Key", &TEditedSample::Key);
  p.Prop("Buddy", &TEditedSample::Buddy);
}

// Adds nothing of its own, so an editor found for it must come from the ancestor's registration.
class TEditedChild : public TEditedSample {
  DECLARE_CLASS(TEditedChild, TEditedSample)
  explicit TEditedChild(TComponent* Owner) : TEditedSample(Owner) {}
};
IMPLEMENT_CLASS(TEditedChild, p) {}

// Points at a vector local to the running test. ExecuteVerb writes through it unchecked, so it
// must be set before a verb runs and cleared before that vector is destroyed.
std::vector<String>* gRan = nullptr;

class TTwoVerbEditor : public TComponentEditor {
  DECLARE_CLASS(TTwoVerbEditor, TComponentEditor)
  TTwoVerbEditor() = default;
  Integer GetVerbCount() override { return 2; }
  String GetVerb(Integer i) override { return i == 0 ? "First" : "Second"; }
  // Logs the component's name with the verb, so the test sees both which component was edited and
  // which verb ran, as in Child1:First.
  void ExecuteVerb(Integer i) override { gRan->push_back(Component()->Name() + ":" + GetVerb(i)); }
};
IMPLEMENT_CLASS(TTwoVerbEditor, p) {}

class TLaterEditor : public TTwoVerbEditor {
  DECLARE_CLASS(TLaterEditor, TTwoVerbEditor)
  TLaterEditor() = default;
  Integer GetVerbCount() override { return 1; }
};
IMPLEMENT_CLASS(TLaterEditor, p) {}

}  // namespace

TEST(DesignEditors, TheNearestRegisteredClassGivesTheComponentEditor) {
  std::vector<String> ran;
  gRan = &ran;
  TEditedSample sample(nullptr);
  sample.SetName("Sample1");
  TEditedChild child(nullptr);
  child.SetName("Child1");
  TComponent plain(nullptr);

  // Nothing registered: a plain editor without verbs, whose Edit does nothing.
  std::unique_ptr<TComponentEditor> none(GetComponentEditor(&sample, nullptr));
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->ClassType(), TComponentEditor::StaticClass());
  EXPECT_EQ(none->GetVerbCount(), 0);
  none->Edit();
  // With no component there is nothing to edit, so the result is null and not the plain editor
  // seen above.
  EXPECT_EQ(GetComponentEditor(nullptr, nullptr), nullptr);

  RegisterComponentEditor(TEditedSample::StaticClass(), TTwoVerbEditor::StaticClass());
  // TEditedChild has no registration, so the search climbs to TEditedSample, yet the editor is
  // bound to the child itself.
  std::unique_ptr<TComponentEditor> inherited(GetComponentEditor(&child, nullptr));
  EXPECT_EQ(inherited->ClassType(), TTwoVerbEditor::StaticClass());
  EXPECT_EQ(inherited->Component(), &child);
  inherited->Edit();  // the first verb
  inherited->ExecuteVerb(1);
  EXPECT_EQ(ran, (std::vector<String>{"Child1:First", "Child1:Second"}));
  // TComponent is above the registered class, not below it, so the registration does not reach it.
  std::unique_ptr<TComponentEditor> unrelated(GetComponentEditor(&plain, nullptr));
  EXPECT_EQ(unrelated->GetVerbCount(), 0);

  // A later registration of the same class wins.
  RegisterComponentEditor(TEditedSample::StaticClass(), TLaterEditor::StaticClass());
  std::unique_ptr<TComponentEditor> later(GetComponentEditor(&sample, nullptr));
  EXPECT_EQ(later->ClassType(), TLaterEditor::StaticClass());
  gRan = nullptr;
}

TEST(DesignEditors, FreeingAnEditorGroupTellsTheHook) {
  static std::vector<Integer> freed;
  TFreeEditorGroupProc previous = FreeEditorGroupProc;
  FreeEditorGroupProc = [](Integer group) { freed.push_back(group); };
  FreeEditorGroup(7);
  FreeEditorGroupProc = previous;
  EXPECT_EQ(freed, std::vector<Integer>{7});
}

TEST(DesignEditors, AFormDesignerAnswersNeutrallyByDefault) {
  IFormDesigner designer;
  TComponent c(nullptr);
  // Starts with one entry, so that the empty result proves GetSelections clears the list it is
  // given.
  std::vector<TPersistent*> sel{&c};
  designer.GetSelections(sel);
  EXPECT_TRUE(sel.empty());
  EXPECT_EQ(designer.GetComponent("x"), nullptr);
  EXPECT_FALSE(designer.CanPaste());
  EXPECT_FALSE(designer.MethodExists("Click"));
  EXPECT_EQ(designer.GetRootClassName(), "");
}

// The standard editors show and take each kind's text.
TEST(DesignEditors, StandardEditorsShowAndTakeValuesAsText) {
  TEditedSample s(nullptr);
  TComponent buddy(nullptr);
  buddy.SetName("Buddy1");
  // The text in set is given to the editor and shown is what must be read back. They differ for
  // the enum: shdark is matched without regard to case and comes back in its declared spelling,
  // shDark.
  struct Case {
    const char* prop;
    TClass editor;
    const char* set;
    const char* shown;
  } cases[] = {
      {"Count", TIntegerProperty::StaticClass(), "42", "42"},
      {"Color", TIntegerProperty::StaticClass(), "clRed", "clRed"},  // named through the property
      {"Color", TColorProperty::StaticClass(), "$00123456", "$00123456"},
      {"Color", TColorProperty::StaticClass(), "clBlue", "clBlue"},
      {"Cursor", TCursorProperty::StaticClass(), "crHandPoint", "crHandPoint"},
      {"Shade", TEnumProperty::StaticClass(), "shdark", "shDark"},
      {"Shades", TSetProperty::StaticClass(), "[shLight,shDark]", "[shLight,shDark]"},
      {"Mark", TCharProperty::StaticClass(), "#9", "#9"},
      {"Mark", TCharProperty::StaticClass(), "z", "z"},
      {"Ratio", TFloatProperty::StaticClass(), "2.5", "2.5"},
      {"Key", TShortCutProperty::StaticClass(), "Ctrl+S", "Ctrl+S"},
      {"Key", TShortCutProperty::StaticClass(), "(None)", "(None)"},
  };
  // Every row works on the same object, so values carry over: Shade ends as shDark and Count as
  // 42, which the refusal checks below rely on.
  for (const Case& c : cases) {
    SCOPED_TRACE(String(c.prop) + " " + c.set);
    std::unique_ptr<TPropertyEditor> e(static_cast<TPropertyEditor*>(c.editor->NewInstance()));
    // Setup binds the editor to the instances and the property, so it has to come before the text
    // is set or read.
    e->Setup(nullptr, {&s}, GetPropInfo(TEditedSample::StaticClass(), c.prop));
    e->SetValue(c.set);
    EXPECT_EQ(e->GetValue(), c.shown);
  }
  // Bad text is refused and the value stays.
  std::unique_ptr<TPropertyEditor> shade(new TEnumProperty());
  shade->Setup(nullptr, {&s}, GetPropInfo(TEditedSample::StaticClass(), "Shade"));
  EXPECT_THROW(shade->SetValue("shPurple"), EConvertError);
  EXPECT_EQ(s.Shade, shDark);
  std::vector<String> names;
  shade->GetValues([&](const String& n) { names.push_back(n); });
  EXPECT_EQ(names, (std::vector<String>{"shLight", "shMedium", "shDark"}));
  std::unique_ptr<TPropertyEditor> count(new TIntegerProperty());
  count->Setup(nullptr, {&s}, GetPropInfo(TEditedSample::StaticClass(), "Count"));
  EXPECT_THROW(count->SetValue("many"), EConvertError);
  EXPECT_EQ(s.Count, 42);

  std::unique_ptr<TPropertyEditor> ref(new TComponentProperty());
  ref->Setup(nullptr, {&s}, GetPropInfo(TEditedSample::StaticClass(), "Buddy"));
  EXPECT_EQ(ref->GetValue(), "");
  s.Buddy = &buddy;
  EXPECT_EQ(ref->GetValue(), "Buddy1");
  std::unique_ptr<TPropertyEditor> cls(new TClassProperty());
  // The same property through another editor, which shows a class name in parentheses instead of
  // the component's name.
  cls->Setup(nullptr, {&s}, GetPropInfo(TEditedSample::StaticClass(), "Buddy"));
  EXPECT_EQ(cls->GetValue(), "(TComponent)");

  std::vector<String> cursors;
  std::unique_ptr<TPropertyEditor> cursor(new TCursorProperty());
  // No Setup here: the cursor names come from a list that does not depend on an instance.
  cursor->GetValues([&](const String& n) { cursors.push_back(n); });
  ASSERT_FALSE(cursors.empty());
  EXPECT_EQ(cursors.front(), "crDefault");
}

// A kind's editor serves what no registration of a type does.
TEST(DesignEditors, AKindEditorServesUnregisteredPropertiesOfItsKind) {
  const TPropInfo* ratio = GetPropInfo(TEditedSample::StaticClass(), "Ratio");
  EXPECT_EQ(FindPropertyEditorClass(ratio, TEditedSample::StaticClass()), nullptr);
  RegisterPropertyKindEditor(tkFloat, TFloatProperty::StaticClass());
  EXPECT_EQ(FindPropertyEditorClass(ratio, TEditedSample::StaticClass()), TFloatProperty::StaticClass());
  // A registration for the type itself goes before the one for the kind, so the integer editor is
  // returned although the property is a float. Just the choice is tested; the editor is not
  // created.
  RegisterPropertyEditor(ratio->PropType, nullptr, "Ratio", TIntegerProperty::StaticClass());
  EXPECT_EQ(FindPropertyEditorClass(ratio, TEditedSample::StaticClass()), TIntegerProperty::StaticClass());
}
