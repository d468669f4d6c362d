/*
 * Chooses, creates and drives the editors for published properties at design time. Registrations
 * and per-kind fallbacks sit in process-wide tables that FindPropertyEditorClass searches.
 * GetComponentProperties walks the first component's properties, creates an editor for each one
 * the whole selection shares, calls Setup before Initialize and hands it to the callback. Typed
 * reads and writes then go through the function slots of TPropInfo, and a successful write ends in
 * Modified, which notifies the designer.
 */
#include "platform/DesignIntf.h"

#include <map>

namespace {

std::map<TComponent*, IDesigner*>& RootDesigners() {
  // Allocated on first use and never destroyed, so static initialisers and code running at
  // shutdown can still reach the map.
  static auto* designers = new std::map<TComponent*, IDesigner*>;
  return *designers;
}

struct TEditorRegistration {
  PTypeInfo Type;
  TClass ComponentClass;
  String PropertyName;
  TClass EditorClass;
};

std::vector<TEditorRegistration>& EditorRegistrations() {
  static auto* list = new std::vector<TEditorRegistration>;
  return *list;
}

// The class test runs one way: a registration for a base class serves properties of derived
// classes, not the reverse. Other kinds need the identical type info.
bool TypeMatches(PTypeInfo registered, PTypeInfo actual) {
  if (registered == actual) return true;
  return registered && actual && registered->Kind == tkClass && actual->Kind == tkClass && registered->ClassType &&
         actual->ClassType && actual->ClassType->InheritsFrom(registered->ClassType);
}

std::map<TTypeKind, TClass>& KindEditors() {
  static auto* kinds = new std::map<TTypeKind, TClass>;
  return *kinds;
}

// Counts the class itself and its ancestors. nullptr gives 0, so a registration for any class
// ranks below one that names a class.
Integer ClassDepth(TClass c) {
  Integer d = 0;
  for (; c; c = c->Parent) d++;
  return d;
}

}  // namespace

IDesigner* FindRootDesigner(TComponent* root) {
  auto it = RootDesigners().find(root);
  return it == RootDesigners().end() ? nullptr : it->second;
}

// The map keeps bare pointers, so a root has to be cleared here before its designer goes away.
void SetRootDesigner(TComponent* root, IDesigner* designer) {
  if (designer) RootDesigners()[root] = designer;
  else RootDesigners().erase(root);
}

IMPLEMENT_CLASS(TPropertyEditor, p) {}
IMPLEMENT_CLASS(TNestedProperty, p) {}

void TPropertyEditor::Setup(IDesigner* designer, const std::vector<TPersistent*>& instances, const TPropInfo* prop) {
  FDesigner = designer;
  FInstances = instances;
  FProp = prop;
}

String TPropertyEditor::GetName() { return FProp ? FProp->Name : String(); }

// The first instance's value through one of the property's getters.
template <class V, class G>
static V FirstValue(const std::vector<TPersistent*>& instances, const TPropInfo* prop, G TPropInfo::*getter) {
  // A missing instance, property or getter yields V's default value, such as 0 or an empty string.
  return instances.empty() || !prop || !(prop->*getter) ? V() : V((prop->*getter)(instances[0]));
}

// Every instance's value through one of the property's setters.
template <class V, class S>
static bool SetAll(const std::vector<TPersistent*>& instances, const TPropInfo* prop, S TPropInfo::*setter,
                   const V& value) {
  // Returning false before any write keeps the callers from reporting a change that did not
  // happen.
  if (!prop || !(prop->*setter)) return false;
  for (TPersistent* i : instances) (prop->*setter)(i, value);
  return true;
}

Variant TPropertyEditor::GetVarValue() const { return FirstValue<Variant>(FInstances, FProp, &TPropInfo::GetVariant); }
Int64 TPropertyEditor::GetOrdValue() const { return FirstValue<Int64>(FInstances, FProp, &TPropInfo::GetOrd); }
String TPropertyEditor::GetStrValue() const { return FirstValue<String>(FInstances, FProp, &TPropInfo::GetStr); }
double TPropertyEditor::GetFloatValue() const { return FirstValue<double>(FInstances, FProp, &TPropInfo::GetFloat); }

void TPropertyEditor::SetVarValue(const Variant& value) {
  if (SetAll(FInstances, FProp, &TPropInfo::SetVariant, value)) Modified();
}
void TPropertyEditor::SetOrdValue(Int64 value) {
  if (SetAll(FInstances, FProp, &TPropInfo::SetOrd, value)) Modified();
}
void TPropertyEditor::SetStrValue(const String& value) {
  if (SetAll(FInstances, FProp, &TPropInfo::SetStr, value)) Modified();
}
void TPropertyEditor::SetFloatValue(double value) {
  if (SetAll(FInstances, FProp, &TPropInfo::SetFloat, value)) Modified();
}

void TPropertyEditor::Modified() {
  if (FDesigner) FDesigner->Modified();
}

void TNestedProperty::SetParent(TPropertyEditor* parent) {
  std::vector<TPersistent*> instances;
  // Copies the parent's list as it is now; a later Setup of the parent does not reach this editor.
  for (Integer i = 0; i < parent->PropCount(); i++) instances.push_back(parent->GetComponent(i));
  Setup(parent->Designer(), instances, parent->GetPropInfo());
}

void RegisterPropertyEditor(PTypeInfo propertyType, TClass componentClass, const String& propertyName,
                            TClass editorClass) {
  EditorRegistrations().push_back({propertyType, componentClass, propertyName, editorClass});
}

TClass FindPropertyEditorClass(const TPropInfo* prop, TClass componentClass) {
  if (!prop) return nullptr;
  const TEditorRegistration* best = nullptr;
  // Pairs compare the name flag first, then the class depth: a named registration at depth 2,
  // (true, 2), beats an unnamed one at depth 5, (false, 5).
  auto rank = [](const TEditorRegistration& r) {
    return std::pair<bool, Integer>(!r.PropertyName.empty(), ClassDepth(r.ComponentClass));
  };
  for (const TEditorRegistration& r : EditorRegistrations()) {
    if (!TypeMatches(r.Type, prop->PropType)) continue;
    if (r.ComponentClass && !(componentClass && componentClass->InheritsFrom(r.ComponentClass))) continue;
    if (!r.PropertyName.empty() && !SameText(r.PropertyName, prop->Name)) continue;
    // Later registrations of the same rank win.
    if (!best || rank(r) >= rank(*best)) best = &r;
  }
  // A matching registration ends the search even if its editor class is null; the kind table is
  // consulted only when nothing matched.
  if (best) return best->EditorClass;
  auto kind = prop->PropType ? KindEditors().find(prop->PropType->Kind) : KindEditors().end();
  return kind == KindEditors().end() ? nullptr : kind->second;
}

void RegisterPropertyKindEditor(TTypeKind kind, TClass editorClass) { KindEditors()[kind] = editorClass; }

void GetComponentProperties(const std::vector<TPersistent*>& components, TTypeKinds filter, IDesigner* designer,
                            const TGetPropProc& proc) {
  if (components.empty() || !components[0]) return;
  TClass cls = components[0]->ClassType();
  for (const TPropInfo* prop : GetPropList(components[0], filter)) {
    // Components are matched by property name. One null entry in the list rules out every
    // property.
    bool common = true;
    for (TPersistent* c : components)
      if (!c || !::GetPropInfo(c, prop->Name)) common = false;
    if (!common) continue;
    TClass editorClass = FindPropertyEditorClass(prop, cls);
    TObject* obj = editorClass ? editorClass->NewInstance() : new TPropertyEditor();
    auto* editor = dynamic_cast<TPropertyEditor*>(obj);
    // A registered class that does not derive from TPropertyEditor cannot be set up, so its object
    // is freed and the property skipped.
    if (!editor) {
      delete obj;
      continue;
    }
    // Initialize may rely on the designer, instances and property, so Setup has to come first.
    editor->Setup(designer, components, prop);
    editor->Initialize();
    proc(editor);
  }
}
