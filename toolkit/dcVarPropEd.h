// The design-time editor of Variant properties: the value as text, with a
// nested "Type" that lists the Variant types and converts the value.
#pragma once

#include "platform/DesignIntf.h"

class TDCVariantProperty : public TPropertyEditor {
  DECLARE_CLASS(TDCVariantProperty, TPropertyEditor)
  TDCVariantProperty() = default;
  TPropertyAttributes GetAttributes() override;
  // A Boolean shows as "False" or "True".
  String GetValue() override;
  // Converted to the value's current type; a Null value becomes a String.
  void SetValue(const String& Value) override;
  void GetProperties(const TGetPropProc& Proc) override;
};

class TVarTypeProperty : public TNestedProperty {
  DECLARE_CLASS(TVarTypeProperty, TNestedProperty)
  TVarTypeProperty() = default;
  TPropertyAttributes GetAttributes() override { return {paValueList}; }
  String GetName() override { return "Type"; }
  // The current type's name; a type not in the list shows as "Null".
  String GetValue() override;
  void GetValues(const TGetStrProc& Proc) override;
  // Converts the value to the named type (case ignored).
  void SetValue(const String& Value) override;
};

// Makes TDCVariantProperty the editor of every Variant property (at start-up).
void RegisterVariantPropertyEditor();
