// The masked edit: an edit that keeps an edit mask. The mask language itself
// belongs to whoever interprets it; this class stores the mask, tells whether
// one is set and gives the settings and the error every masked editor shares.
#pragma once

#include "platform/DB.h"
#include "platform/StdCtrls.h"

// Separates the parts of a mask: the pattern, whether literals are saved, the blank.
inline constexpr char MaskFieldSeparator = ';';
// The second part's character that keeps literals out of the value.
inline constexpr char MaskNoSave = '0';
// The blank shown for a position not yet typed.
inline constexpr char DefaultBlank = '_';

// The error of a value that the mask refuses; it is a database error, as
// data-aware editors raise it too.
VELTRANE_EXCEPTION(EDBEditError, EDatabaseError);
inline constexpr const char* SMaskErr = "Invalid input value";
// One argument: the mask.
inline constexpr const char* SMaskEditErr = "Invalid input value for the mask '%s'. Press Esc to abandon the change";

class TCustomMaskEdit : public TCustomEdit {
  DECLARE_CLASS(TCustomMaskEdit, TCustomEdit)
  explicit TCustomMaskEdit(TComponent* owner) : TCustomEdit(owner) {}
  String EditMask() const { return FEditMask; }
  virtual void SetEditMask(const String& value);
  bool IsMasked() const { return !FEditMask.empty(); }
  // The text as shown, literals and blanks included.
  String EditText() { return GetText(); }
  void SetEditText(const String& value) { SetText(value); }
  virtual void ValidateEdit() {}

private:
  String FEditMask;
};

class TMaskEdit : public TCustomMaskEdit {
  DECLARE_CLASS(TMaskEdit, TCustomMaskEdit)
  explicit TMaskEdit(TComponent* owner) : TCustomMaskEdit(owner) {}
};

void RegisterMaskClasses();
