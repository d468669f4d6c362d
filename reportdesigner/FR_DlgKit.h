// Small helpers for the designer's dialogs, which build their controls in code.
#pragma once

#include "platform/StdCtrls.h"
#include "report/FR_Utils.h"

// A control owned by Owner, placed on Parent with a name and bounds.
template <class T>
T* frAddControl(TComponent* Owner, TWinControl* Parent, const char* Name, Integer L, Integer T_, Integer W, Integer H) {
  auto* C = new T(Owner);
  C->SetName(Name);
  C->SetParent(Parent);
  C->SetBounds(L, T_, W, H);
  return C;
}

// The same with a caption from the report string table.
template <class T>
T* frAddCaptioned(TComponent* Owner, TWinControl* Parent, const char* Name, Integer Text, Integer L, Integer T_,
                  Integer W, Integer H) {
  T* C = frAddControl<T>(Owner, Parent, Name, L, T_, W, H);
  C->SetCaption(frLoadStr(Text));
  return C;
}

// "OK" (default) at (L, T_) and "Cancel" 80 pixels to its right, both 75 x 25.
inline void frAddOkCancel(TComponent* Owner, TWinControl* Parent, Integer L, Integer T_, TButton*& Ok,
                          TButton*& Cancel) {
  Ok = frAddCaptioned<TButton>(Owner, Parent, "Button1", 55000, L, T_, 75, 25);
  Ok->SetModalResult(mrOk);
  Ok->SetDefault(true);
  Cancel = frAddCaptioned<TButton>(Owner, Parent, "Button2", 55001, L + 80, T_, 75, 25);
  Cancel->SetModalResult(mrCancel);
  Cancel->SetCancel(true);
}
