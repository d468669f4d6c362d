/*
 * Keeps the registry that pairs component classes with component editors, and turns property
 * values into text and back for the standard property editors. GetComponentEditor searches the
 * list that RegisterComponentEditor fills, creates the match and hands it over through Setup. The
 * property editors read the raw value through their base class and format it; on the way back they
 * parse first and store last, so text that raises leaves the property unchanged.
 * RegisterStandardPropertyEditors binds those editors to property kinds and types.
 */
#include "platform/DesignEditors.h"

#include "platform/Controls.h"
#include "platform/Graphics.h"
#include "platform/Menus.h"
#include "platform/SysUtils.h"

namespace {

// One class may have several entries; their position in the list decides which one wins.
struct TComponentEditorRegistration {
  TClass ComponentClass;
  TClass EditorClass;
};

// Created on first use and never destroyed, so registrations made during static initialization
// find it ready, whatever order the units start in.
std::vector<TComponentEditorRegistration>& ComponentEditors() {
  static auto* list = new std::vector<TComponentEditorRegistration>;
  return *list;
}

}  // namespace

IMPLEMENT_CLASS(TComponentEditor, p) {}

// Separate from construction because NewInstance takes no arguments. Both pointers are only
// stored, so the component and designer must outlive the editor's use of them.
void TComponentEditor::Setup(TComponent* component, IDesigner* designer) {
  FComponent = component;
  FDesigner = designer;
}

// The count check makes this a no-op for an editor without verbs, such as the plain fallback one.
void TComponentEditor::Edit() {
  if (GetVerbCount() > 0) ExecuteVerb(0);
}

void RegisterComponentEditor(TClass componentClass, TClass editorClass) {
  ComponentEditors().push_back({componentClass, editorClass});
}

TComponentEditor* GetComponentEditor(TComponent* component, IDesigner* designer) {
  if (!component) return nullptr;
  TClass editorClass = nullptr;
  // Climbs from the component's own class towards the root and stops at the first class with an
  // editor, so an entry for a class beats one for its ancestor.
  for (TClass c = component->ClassType(); c && !editorClass; c = c->Parent) {
    const auto& list = ComponentEditors();
    // Searched from the back so that the latest registration of a class is met first.
    for (auto it = list.rbegin(); it != list.rend(); ++it)
      if (it->ComponentClass == c) {
        editorClass = it->EditorClass;
        break;
      }
  }
  TComponentEditor* editor = nullptr;
  if (editorClass) {
    TObject* obj = editorClass->NewInstance();
    editor = dynamic_cast<TComponentEditor*>(obj);
    // An instance of some unrelated class can't serve as an editor; it is freed here and the plain
    // editor below takes its place.
    if (!editor) delete obj;
  }
  if (!editor) editor = new TComponentEditor();
  editor->Setup(component, designer);
  return editor;
}

// Null until something hooks it, in which case FreeEditorGroup does nothing.
TFreeEditorGroupProc FreeEditorGroupProc = nullptr;

void FreeEditorGroup(Integer group) {
  if (FreeEditorGroupProc) FreeEditorGroupProc(group);
}

// ---------------------------------------------------------------------------

IMPLEMENT_CLASS(TIntegerProperty, p) {}
IMPLEMENT_CLASS(TCharProperty, p) {}
IMPLEMENT_CLASS(TEnumProperty, p) {}
IMPLEMENT_CLASS(TSetProperty, p) {}
IMPLEMENT_CLASS(TFloatProperty, p) {}
IMPLEMENT_CLASS(TStringProperty, p) {}
IMPLEMENT_CLASS(TCaptionProperty, p) {}
IMPLEMENT_CLASS(TComponentNameProperty, p) {}
IMPLEMENT_CLASS(TClassProperty, p) {}
IMPLEMENT_CLASS(TComponentProperty, p) {}
IMPLEMENT_CLASS(TColorProperty, p) {}
IMPLEMENT_CLASS(TCursorProperty, p) {}
IMPLEMENT_CLASS(TShortCutProperty, p) {}

String TIntegerProperty::GetValue() {
  Int64 v = GetOrdValue();
  String ident;
  // IntToIdent may decline a value, which then appears as a plain number.
  if (FProp && FProp->IntToIdent && FProp->IntToIdent(v, ident)) return ident;
  return IntToStr(v);
}

void TIntegerProperty::SetValue(const String& value) {
  Int64 v = 0;
  // Names are tried first; StrToInt sees only text that IdentToInt is absent for or rejects.
  if (!(FProp && FProp->IdentToInt && FProp->IdentToInt(value, v))) v = StrToInt(value);
  SetOrdValue(v);
}

String TCharProperty::GetValue() {
  // Unsigned, because codes from 128 up could turn negative as plain char and pass the control
  // character test. Code 9 gives "#9", code 65 gives "A".
  auto c = static_cast<unsigned char>(GetOrdValue());
  return c < 32 ? "#" + IntToStr(c) : String(1, char(c));
}

void TCharProperty::SetValue(const String& value) {
  // Testing the length first lets a lone "#" stand for itself, while "#9" is parsed as code 9.
  // Empty text falls through to the exception.
  if (value.size() == 1) SetOrdValue(static_cast<unsigned char>(value[0]));
  else if (value.size() > 1 && value[0] == '#') SetOrdValue(StrToInt(value.substr(1)) & 0xFF);
  else throw EConvertError("Invalid property value");
}

String TEnumProperty::GetValue() { return GetEnumName(GetPropType(), GetOrdValue()); }

void TEnumProperty::GetValues(const TGetStrProc& proc) {
  if (PTypeInfo t = GetPropType())
    for (const String& n : t->EnumNames) proc(n);
}

void TEnumProperty::SetValue(const String& value) {
  Integer v = GetEnumValue(GetPropType(), value);
  // A negative result means no such name, so it must be stopped before it is stored as an ordinal.
  if (v < 0) throw EConvertError("Invalid property value");
  SetOrdValue(v);
}

String TSetProperty::GetValue() { return SetToString(FProp, GetOrdValue(), true); }
void TSetProperty::SetValue(const String& value) { SetOrdValue(StringToSet(FProp, value)); }

String TFloatProperty::GetValue() { return FloatToStr(GetFloatValue()); }
void TFloatProperty::SetValue(const String& value) { SetFloatValue(StrToFloat(value)); }

String TClassProperty::GetValue() {
  // PropCount guards GetComponent(0). With several components selected, only the first one's
  // object is shown.
  TObject* obj = FProp && FProp->GetObj && PropCount() > 0 ? FProp->GetObj(GetComponent(0)) : nullptr;
  return obj ? "(" + obj->ClassName() + ")" : String();
}

String TComponentProperty::GetValue() {
  TObject* obj = FProp && FProp->GetObj && PropCount() > 0 ? FProp->GetObj(GetComponent(0)) : nullptr;
  // The cast yields null both for an unset reference and for an object that isn't a component, so
  // either shows as empty text.
  auto* c = dynamic_cast<TComponent*>(obj);
  return c ? c->Name() : String();
}

String TColorProperty::GetValue() { return ColorToString(TColor(GetOrdValue())); }
void TColorProperty::GetValues(const TGetStrProc& proc) { GetColorValues(proc); }
void TColorProperty::SetValue(const String& value) { SetOrdValue(StringToColor(value)); }

String TCursorProperty::GetValue() { return CursorToString(TCursor(GetOrdValue())); }

void TCursorProperty::GetValues(const TGetStrProc& proc) {
  // The stock cursors are numbered 0 downward.
  for (Int64 c = crDefault; c >= crSizeAll; c--) {
    String ident;
    // Numbers in the range that have no identifier are left out of the list.
    if (CursorToIdent(c, ident)) proc(ident);
  }
}

void TCursorProperty::SetValue(const String& value) { SetOrdValue(StringToCursor(value)); }

String TShortCutProperty::GetValue() {
  String s = ShortCutToText(TShortCut(GetOrdValue()));
  // SetValue accepts this same text, or an empty string, as shortcut 0, so the displayed value
  // survives a round trip.
  return s.empty() ? "(None)" : s;
}

void TShortCutProperty::SetValue(const String& value) {
  if (value.empty() || SameText(value, "(None)")) SetOrdValue(0);
  else SetOrdValue(TextToShortCut(value));
}

void RegisterStandardPropertyEditors() {
  RegisterPropertyKindEditor(tkInteger, TIntegerProperty::StaticClass());
  RegisterPropertyKindEditor(tkInt64, TIntegerProperty::StaticClass());
  RegisterPropertyKindEditor(tkChar, TCharProperty::StaticClass());
  RegisterPropertyKindEditor(tkWChar, TCharProperty::StaticClass());
  RegisterPropertyKindEditor(tkEnumeration, TEnumProperty::StaticClass());
  RegisterPropertyKindEditor(tkSet, TSetProperty::StaticClass());
  RegisterPropertyKindEditor(tkFloat, TFloatProperty::StaticClass());
  RegisterPropertyKindEditor(tkString, TStringProperty::StaticClass());
  RegisterPropertyKindEditor(tkLString, TStringProperty::StaticClass());
  RegisterPropertyKindEditor(tkWString, TStringProperty::StaticClass());
  RegisterPropertyKindEditor(tkClass, TClassProperty::StaticClass());
  // Component references get their own entry, showing a name where the general tkClass editor
  // would show "(TClassName)".
  RegisterPropertyEditor(typinfo_detail::Traits<TComponent*>::Info(), nullptr, "", TComponentProperty::StaticClass());
  PTypeInfo integer = typinfo_detail::Traits<TColor>::Info();
  // Here and below, the property name narrows the match: other properties of the same type aren't
  // covered by these entries.
  RegisterPropertyEditor(integer, nullptr, "Color", TColorProperty::StaticClass());
  RegisterPropertyEditor(typinfo_detail::Traits<TCursor>::Info(), nullptr, "Cursor", TCursorProperty::StaticClass());
  RegisterPropertyEditor(typinfo_detail::Traits<TShortCut>::Info(), nullptr, "ShortCut",
                         TShortCutProperty::StaticClass());
  PTypeInfo str = typinfo_detail::Traits<String>::Info();
  RegisterPropertyEditor(str, nullptr, "Caption", TCaptionProperty::StaticClass());
  RegisterPropertyEditor(str, nullptr, "Text", TCaptionProperty::StaticClass());
  // Limited to TComponent descendants, so a "Name" string on another kind of object, such as a
  // font, isn't treated as a component name.
  RegisterPropertyEditor(str, TComponent::StaticClass(), "Name", TComponentNameProperty::StaticClass());
}
