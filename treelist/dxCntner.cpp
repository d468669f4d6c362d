#include "treelist/dxCntner.h"

#include "platform/SysUtils.h"
#include "platform/Variants.h"

IMPLEMENT_CLASS(TCustomdxContainer, p) {}

TCustomdxContainer::TCustomdxContainer(TComponent* owner) : TComponent(owner) {}

TDateTime TextToDateValue(const String& text) {
  String s = text;
  for (char& c : s)
    if (c == '.') c = ' ';
  try {
    return VarToDateTime(Variant(s));
  } catch (...) {
    return Date();
  }
}
