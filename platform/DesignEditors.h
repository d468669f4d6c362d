// Design-time services beside the property editors: the full form-designer
// interface, component editors (the verbs a designer offers for a component),
// the freeing of a group of design-time modules, and the standard property
// editors over the published properties' type information.
#pragma once

#include "platform/DesignIntf.h"

#include <vector>

// The designer of a form or data module, as the design-time editors see it.
// Every operation answers the neutral value unless a designer says more.
class IFormDesigner : public IDesigner {
public:
  void Modified() override {}
  // A component was inserted into or removed from the root.
  virtual void Notification(TPersistent* AnObject, TOperation Operation) {}
  // Methods of the root's class.
  virtual TMethod CreateMethod(const String& Name, TComponent* Component) { return {}; }
  virtual void ShowMethod(const String& Name, TComponent* Component) {}
  virtual String GetMethodName(const TMethod& Method) { return {}; }
  virtual bool MethodExists(const String& Name) { return false; }
  // The selection.
  virtual void GetSelections(std::vector<TPersistent*>& List) { List.clear(); }
  virtual void SetSelections(const std::vector<TPersistent*>& List) {}
  virtual void SelectComponent(TPersistent* Instance) {}
  virtual bool IsComponentSelected(TPersistent* Instance) { return false; }
  // Components by name.
  virtual TComponent* GetComponent(const String& Name) { return nullptr; }
  virtual String GetComponentName(TComponent* Component) { return {}; }
  virtual TComponent* GetRoot() { return nullptr; }
  virtual String GetRootClassName() { return {}; }
  virtual String GetPrivateDirectory() { return {}; }
  // Clipboard.
  virtual bool CanCopy() { return false; }
  virtual bool CanCut() { return false; }
  virtual bool CanPaste() { return false; }
  virtual void ShowDesigner() {}
};

// Edits a component as a whole: a list of verbs (a designer shows them on its
// pop-up menu) and a default action. Made from its class reference, then Setup.
class TComponentEditor : public TObject {
  DECLARE_CLASS(TComponentEditor, TObject)
  TComponentEditor() = default;
  void Setup(TComponent* component, IDesigner* designer);

  virtual Integer GetVerbCount() { return 0; }
  virtual String GetVerb(Integer index) { return {}; }
  virtual void ExecuteVerb(Integer index) {}
  // The default editing (a double click on the component): the first verb.
  virtual void Edit();

  TComponent* Component() const { return FComponent; }
  IDesigner* Designer() const { return FDesigner; }

private:
  TComponent* FComponent = nullptr;
  IDesigner* FDesigner = nullptr;
};

// EditorClass (a TComponentEditor) serves ComponentClass and its descendants.
void RegisterComponentEditor(TClass componentClass, TClass editorClass);
// The editor of the nearest registered class (the later registration of a
// class wins); a plain TComponentEditor, without verbs, when none is. The
// caller owns it. nullptr for a nullptr component.
TComponentEditor* GetComponentEditor(TComponent* component, IDesigner* designer);

// Freeing the design-time modules of a package group: the procedure in the
// slot is told (a hook keeps the one it replaced and calls it).
using TFreeEditorGroupProc = void (*)(Integer group);
extern TFreeEditorGroupProc FreeEditorGroupProc;
void FreeEditorGroup(Integer group);

// ---------------------------------------------------------------------------
// Standard property editors. RegisterStandardPropertyEditors makes them the
// editors of their kinds and of the colour, cursor, caption, name and
// shortcut properties.

// An ordinal: its name when the property names its values (colours, cursors), else the number.
class TIntegerProperty : public TPropertyEditor {
  DECLARE_CLASS(TIntegerProperty, TPropertyEditor)
  TIntegerProperty() = default;
  TPropertyAttributes GetAttributes() override { return {paMultiSelect, paRevertable}; }
  String GetValue() override;
  // A name of the property's values or a number; anything else raises EConvertError.
  void SetValue(const String& value) override;
};

class TCharProperty : public TPropertyEditor {
  DECLARE_CLASS(TCharProperty, TPropertyEditor)
  TCharProperty() = default;
  TPropertyAttributes GetAttributes() override { return {paMultiSelect, paRevertable}; }
  // The character, or #N for a control character.
  String GetValue() override;
  void SetValue(const String& value) override;
};

class TEnumProperty : public TPropertyEditor {
  DECLARE_CLASS(TEnumProperty, TPropertyEditor)
  TEnumProperty() = default;
  TPropertyAttributes GetAttributes() override { return {paMultiSelect, paValueList, paSortList, paRevertable}; }
  String GetValue() override;
  void GetValues(const TGetStrProc& proc) override;
  // A name of the enumeration (case ignored); anything else raises EPropertyError.
  void SetValue(const String& value) override;
};

class TSetProperty : public TPropertyEditor {
  DECLARE_CLASS(TSetProperty, TPropertyEditor)
  TSetProperty() = default;
  TPropertyAttributes GetAttributes() override { return {paMultiSelect, paReadOnly, paRevertable}; }
  // "[a,b]"
  String GetValue() override;
  void SetValue(const String& value) override;
};

class TFloatProperty : public TPropertyEditor {
  DECLARE_CLASS(TFloatProperty, TPropertyEditor)
  TFloatProperty() = default;
  TPropertyAttributes GetAttributes() override { return {paMultiSelect, paRevertable}; }
  String GetValue() override;
  void SetValue(const String& value) override;
};

class TStringProperty : public TPropertyEditor {
  DECLARE_CLASS(TStringProperty, TPropertyEditor)
  TStringProperty() = default;
  TPropertyAttributes GetAttributes() override { return {paMultiSelect, paRevertable}; }
  String GetValue() override { return GetStrValue(); }
  void SetValue(const String& value) override { SetStrValue(value); }
};

// A caption: the designed control follows every keystroke.
class TCaptionProperty : public TStringProperty {
  DECLARE_CLASS(TCaptionProperty, TStringProperty)
  TCaptionProperty() = default;
  TPropertyAttributes GetAttributes() override { return {paMultiSelect, paAutoUpdate, paRevertable}; }
};

// A component's name: one component at a time.
class TComponentNameProperty : public TStringProperty {
  DECLARE_CLASS(TComponentNameProperty, TStringProperty)
  TComponentNameProperty() = default;
  TPropertyAttributes GetAttributes() override { return {}; }
};

// An object property: "(TClassName)", or empty when nil.
class TClassProperty : public TPropertyEditor {
  DECLARE_CLASS(TClassProperty, TPropertyEditor)
  TClassProperty() = default;
  TPropertyAttributes GetAttributes() override { return {paMultiSelect, paSubProperties, paReadOnly}; }
  String GetValue() override;
};

// A reference to a component: its name.
class TComponentProperty : public TPropertyEditor {
  DECLARE_CLASS(TComponentProperty, TPropertyEditor)
  TComponentProperty() = default;
  TPropertyAttributes GetAttributes() override { return {paMultiSelect, paReadOnly, paRevertable}; }
  String GetValue() override;
};

class TColorProperty : public TIntegerProperty {
  DECLARE_CLASS(TColorProperty, TIntegerProperty)
  TColorProperty() = default;
  TPropertyAttributes GetAttributes() override { return {paMultiSelect, paValueList, paDialog, paRevertable}; }
  String GetValue() override;
  void GetValues(const TGetStrProc& proc) override;
  void SetValue(const String& value) override;
};

class TCursorProperty : public TIntegerProperty {
  DECLARE_CLASS(TCursorProperty, TIntegerProperty)
  TCursorProperty() = default;
  TPropertyAttributes GetAttributes() override { return {paMultiSelect, paValueList, paSortList, paRevertable}; }
  String GetValue() override;
  void GetValues(const TGetStrProc& proc) override;
  void SetValue(const String& value) override;
};

class TShortCutProperty : public TIntegerProperty {
  DECLARE_CLASS(TShortCutProperty, TIntegerProperty)
  TShortCutProperty() = default;
  TPropertyAttributes GetAttributes() override { return {paMultiSelect, paValueList, paRevertable}; }
  // "Ctrl+S"; "(None)" for none.
  String GetValue() override;
  void SetValue(const String& value) override;
};

void RegisterStandardPropertyEditors();
