// Small helpers for the designer's dialogs, which build their controls in code.
#pragma once

#include <memory>
#include <type_traits>

#include "platform/Graphics.h"
#include "platform/StdCtrls.h"
#include "report/FR_Utils.h"

// Texts several dialogs share.
enum : Integer { frInsertExpressionHint = 53061, frNoneText = 55076 };

// Puts Text in place of the selection of a combo box's edit part.
void frReplaceComboSelection(TComboBox* C, const String& Text);

// Glyph art: 16 rows of 16 characters, one colour each; '.' is olive, which buttons and lists leave out.
using TArt = const char* const[16];
TColor frArtColor(char C);
// A 16 x 16 bitmap filled with olive.
TBitmap* frNewGlyph();
// The art as a bitmap; 'r', the colour buttons' template colour, becomes Red.
std::unique_ptr<TBitmap> frArtBitmap(TArt& Rows, TColor Red = clRed);

// The glyph of a colour button (fill, font, frame) showing Color; clTransparentColor for none.
enum TfrColorGlyph { cgFill, cgFont, cgFrame };
std::unique_ptr<TBitmap> frColorGlyph(TfrColorGlyph Kind, TColor Color);

// The small pictures of the data lists.
enum TfrListPicture { lpDataset, lpField, lpHiddenField, lpCategory, lpVariable, lpDataSource, lpSystem, lpFolder };
TBitmap* frListPicture(TfrListPicture Kind);
// An owner-drawn list item: filled, the picture (none when nullptr) at (left + 2, top), the text at left + 20.
void frDrawListItem(TCanvas* C, const TRect& R, TBitmap* Picture, const String& Text);

// A control owned by Owner, placed on Parent with a name and bounds. Its text starts empty, as
// a form description without one leaves it: the name it was given is no caption.
template <class T>
T* frAddControl(TComponent* Owner, TWinControl* Parent, const char* Name, Integer L, Integer T_, Integer W, Integer H) {
  auto* C = new T(Owner);
  if (Name && *Name) C->SetName(Name);
  if constexpr (std::is_base_of_v<TControl, T>)
    if (C->GetText() == C->Name()) C->SetText(String());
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

// The same with a caption of its own.
template <class T>
T* frAddTitled(TComponent* Owner, TWinControl* Parent, const char* Name, const char* Text, Integer L, Integer T_,
               Integer W, Integer H) {
  T* C = frAddControl<T>(Owner, Parent, Name, L, T_, W, H);
  C->SetCaption(Text);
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
