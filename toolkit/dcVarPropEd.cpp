/*
 * Lets a Variant property be edited as text, and hangs a nested entry under it that changes the
 * Variant's type. Both editors read the current value through GetVarValue and write the result
 * back through SetVarValue. One table of names and type codes feeds the drop-down list, the type
 * shown and the conversion. A static initialiser at the end registers the outer editor at
 * start-up.
 */
#include "toolkit/dcVarPropEd.h"

namespace {

struct TVarTypeName {
  const char* Name;
  TVarType Type;
};
// In list order.
const TVarTypeName VarTypeNames[] = {{"Boolean", varBoolean}, {"Byte", varByte},     {"Currency", varCurrency},
                                     {"Date", varDate},       {"Double", varDouble}, {"Integer", varInteger},
                                     {"Null", varNull},       {"OleStr", varOleStr}, {"Single", varSingle},
                                     {"Smallint", varSmallint}, {"String", varString}};

}  // namespace

IMPLEMENT_CLASS(TDCVariantProperty, p) {}
IMPLEMENT_CLASS(TVarTypeProperty, p) {}

TPropertyAttributes TDCVariantProperty::GetAttributes() { return {paSubProperties, paRevertable}; }

String TDCVariantProperty::GetValue() {
  Variant v = GetVarValue();
  if ((VarType(v) & varTypeMask) == varBoolean) return v.AsBoolean() ? "True" : "False";
  return VarToStr(v);
}

void TDCVariantProperty::SetValue(const String& Value) {
  Variant v = GetVarValue();
  // Null and Empty have no type to keep, so the text is stored as it is. With Integer 5 held,
  // typing "7" stores Integer 7, not a string.
  if (VarIsNull(v) || VarIsEmpty(v)) SetVarValue(Variant(Value));
  else SetVarValue(VarAsType(Variant(Value), VarType(v) & varTypeMask));
}

void TDCVariantProperty::GetProperties(const TGetPropProc& Proc) {
  auto* nested = new TVarTypeProperty();
  nested->SetParent(this);
  Proc(nested);
}

String TVarTypeProperty::GetValue() {
  // The mask strips the array and by-reference bits, leaving a base type the table can match.
  TVarType type = VarType(GetVarValue()) & varTypeMask;
  for (const TVarTypeName& t : VarTypeNames)
    if (t.Type == type) return t.Name;
  return "Null";
}

void TVarTypeProperty::GetValues(const TGetStrProc& Proc) {
  for (const TVarTypeName& t : VarTypeNames) Proc(t.Name);
}

void TVarTypeProperty::SetValue(const String& Value) {
  const TVarTypeName* wanted = nullptr;
  for (const TVarTypeName& t : VarTypeNames)
    if (SameText(t.Name, Value)) wanted = &t;
  Variant v = GetVarValue();
  if (VarIsNull(v) || VarIsEmpty(v)) {
    if (!wanted) {
      SetVarValue(Variant(0));
      return;
    }
    // Nothing to convert yet, so a start value is made: choosing "Double" on a Null turns 0 into a
    // Double.
    v = wanted->Type == varString || wanted->Type == varOleStr ? Variant(String()) : Variant(0);
  }
  // An unknown type name leaves an existing value untouched.
  if (!wanted) return;
  if (wanted->Type == varNull) SetVarValue(Null());
  else if (wanted->Type == varOleStr) SetVarValue(Variant::FromOleStr(VarToStr(v)));
  else SetVarValue(VarAsType(v, wanted->Type));
}

void RegisterVariantPropertyEditor() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterPropertyEditor(VariantTypeInfo(), nullptr, String(), TDCVariantProperty::StaticClass());
}

namespace {
[[maybe_unused]] const bool VariantEditorRegistered = (RegisterVariantPropertyEditor(), true);
}  // namespace
