// Design-time services: property editors over the published properties of
// the components being designed, and the designer of a form or data module.
#pragma once

#include "platform/Classes.h"

#include <functional>
#include <vector>

// How an editor's value may be edited.
VELTRANE_ENUM(TPropertyAttribute, paValueList, paSubProperties, paDialog, paMultiSelect, paAutoUpdate, paSortList,
              paReadOnly, paRevertable);
using TPropertyAttributes = TSet<TPropertyAttribute>;

// The designer of a form or data module (only while it is designed).
class IDesigner {
public:
  virtual ~IDesigner() = default;
  // The designed root changed.
  virtual void Modified() = 0;
};
// The designer of Root, or nullptr.
IDesigner* FindRootDesigner(TComponent* root);
// Designer nullptr forgets Root's.
void SetRootDesigner(TComponent* root, IDesigner* designer);

class TPropertyEditor;
// Receives an editor and owns it from then on.
using TGetPropProc = std::function<void(TPropertyEditor* prop)>;

// Edits one published property of one or more instances as text. Made from
// its class reference (NewInstance) and set up by GetComponentProperties or
// by the editor whose sub-property it is.
class TPropertyEditor : public TObject {
  DECLARE_CLASS(TPropertyEditor, TObject)
  TPropertyEditor() = default;
  void Setup(IDesigner* designer, const std::vector<TPersistent*>& instances, const TPropInfo* prop);

  virtual void Initialize() {}
  virtual TPropertyAttributes GetAttributes() { return {paRevertable}; }
  virtual String GetName();
  // The value as text; the base knows none.
  virtual String GetValue() { return "(unknown)"; }
  virtual void SetValue(const String& value) {}
  // The values of a value list, in order.
  virtual void GetValues(const TGetStrProc& proc) {}
  // The editors of the sub-properties.
  virtual void GetProperties(const TGetPropProc& proc) {}
  virtual void Edit() {}

  IDesigner* Designer() const { return FDesigner; }
  Integer PropCount() const { return Integer(FInstances.size()); }
  TPersistent* GetComponent(Integer index) const { return FInstances.at(size_t(index)); }
  const TPropInfo* GetPropInfo() const { return FProp; }
  PTypeInfo GetPropType() const { return FProp ? FProp->PropType : nullptr; }

  // The first instance's value; setting writes every instance, then Modified.
  Variant GetVarValue() const;
  void SetVarValue(const Variant& value);
  Int64 GetOrdValue() const;
  void SetOrdValue(Int64 value);
  String GetStrValue() const;
  void SetStrValue(const String& value);
  double GetFloatValue() const;
  void SetFloatValue(double value);
  // Tells the designer.
  void Modified();

protected:
  IDesigner* FDesigner = nullptr;
  std::vector<TPersistent*> FInstances;
  const TPropInfo* FProp = nullptr;
};

// A sub-property of another editor: it edits the parent's property of the
// parent's instances in its own way.
class TNestedProperty : public TPropertyEditor {
  DECLARE_CLASS(TNestedProperty, TPropertyEditor)
  TNestedProperty() = default;
  void SetParent(TPropertyEditor* parent);
};

// Editors for properties of PropertyType (for class types also of classes
// derived from it), of ComponentClass and its descendants (nullptr: any class)
// named PropertyName (empty: any name). A registration naming the property
// wins over one that does not, then the nearest component class, then the
// later one.
void RegisterPropertyEditor(PTypeInfo propertyType, TClass componentClass, const String& propertyName,
                            TClass editorClass);
// The editor of every property of Kind that no registration above serves.
void RegisterPropertyKindEditor(TTypeKind kind, TClass editorClass);
// The editor class for Prop of an instance of ComponentClass; nullptr when none is registered.
TClass FindPropertyEditorClass(const TPropInfo* prop, TClass componentClass);
// An editor for every published property of kind in Filter that every one of
// Components has (of the first one's class); a property without a registered
// editor gets a TPropertyEditor.
void GetComponentProperties(const std::vector<TPersistent*>& components, TTypeKinds filter, IDesigner* designer,
                            const TGetPropProc& proc);
