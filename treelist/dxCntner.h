// The editor container and the in-place editor bases: the questions a host
// control answers so that one small editor window can configure itself over
// a cell, ask for permission and hand its text back.
#pragma once

#include "platform/Classes.h"

// Character case an editor applies to what is typed (GetEditCharCase).
inline constexpr Integer dxecNormal = 0;
inline constexpr Integer dxecUpperCase = 1;
inline constexpr Integer dxecLowerCase = 2;

// Border of an in-place editor (GetEditBorderStyle).
inline constexpr Integer dxebsNone = 0;
inline constexpr Integer dxebsSingle = 1;

// A control that hosts in-place editors. Every answer is virtual: the tree
// list gives its own (focused column's colour and font, read-only columns).
class TCustomdxContainer : public TComponent {
  DECLARE_CLASS(TCustomdxContainer, TComponent)
  explicit TCustomdxContainer(TComponent* owner);

  virtual Integer GetEditCharCase() { return dxecNormal; }
  virtual String GetEditMask() { return String(); }
  virtual String GetEditText() { return String(); }
  virtual Integer GetEditMaxLength() { return 0; }
  virtual bool CanEditModify() { return false; }
  virtual bool IsValidChar(char ch) { return false; }
  virtual void EditValueChanged() {}
  virtual bool IsEditColumnChanged() { return false; }
  virtual bool IsFlatLookAndFeel() { return true; }
  virtual bool IsImmediateEditor() { return false; }
  virtual bool IsShowButtonAlways() { return false; }
  virtual bool IsTabsNavigation() { return false; }
  virtual bool GetEditReadOnly() { return false; }
  virtual Integer GetEditBorderStyle() { return dxebsNone; }
  virtual bool IsEditAutoWidth() { return true; }
  virtual bool IsHideFocusRect() { return false; }
};

// Converts cell text to a date: dots count as blanks ("1.2.2000" reads as
// "1 2 2000"); text that is not a date gives today. Never raises.
TDateTime TextToDateValue(const String& text);
