// The extra in-place editors of the grid: pick list, calculator, time,
// currency and hyperlink editors, and the unit they share.
#pragma once

#include "platform/Menus.h"
#include "treelist/dxCalc.h"
#include "treelist/dxEditor.h"

// ---- Unit --------------------------------------------------------------------

// The hand shown over a hyperlink editor.
inline constexpr TCursor crdxHandPoint = -1125;

// Counted: the first start registers the hand cursor, computes the time
// steps and limits and loads the toolbar, blob popup and picture menu texts;
// the last end undoes it. Every editor of the unit holds it open.
void dxExEdtrInitialize();
void dxExEdtrFinalize();

struct TdxExEdtrUnit {
  TDateTime OneSecond = 0, OneMinute = 0, OneHour = 0;
  TDateTime MinTime = 0, MaxTime = 0;
};
const TdxExEdtrUnit& dxExEdtrUnit();
// A text the unit loaded from the string table (the blob popup's buttons
// and picture menu, 38905-38913; the popup toolbar's captions, hints and
// caption, 38914-38926); empty for any other number or while the unit is closed.
String dxExEdtrText(Integer id);

// ---- Currency and hyperlink editors --------------------------------------------

// A text box that takes only a number with at most GetDecimalPlaces decimals
// and keeps it between GetMinValue and GetMaxValue (equal limits: none).
class TdxInplaceCurrencyEdit : public TdxInplaceTextEdit {
  DECLARE_CLASS(TdxInplaceCurrencyEdit, TdxInplaceTextEdit)
  explicit TdxInplaceCurrencyEdit(TComponent* owner);
  ~TdxInplaceCurrencyEdit() override;

  virtual bool IsValidChar(char key);
  virtual Integer GetDecimalPlaces() { return 2; }
  virtual Extended GetMinValue() { return 0; }
  virtual Extended GetMaxValue() { return 0; }

  void ValidateEdit() override;
  void Dispatch(TMessage& message) override;

protected:
  void KeyPress(char& key) override;
};

// A text box drawn as a link whose text the desktop opens.
class TdxInplaceHyperLinkEdit : public TdxInplaceTextEdit {
  DECLARE_CLASS(TdxInplaceHyperLinkEdit, TdxInplaceTextEdit)
  explicit TdxInplaceHyperLinkEdit(TComponent* owner);
  ~TdxInplaceHyperLinkEdit() override;

  // Hands the text to the desktop's opener; a local program is never started.
  virtual void DoStart();
  virtual TColor GetEditFontColor() { return clBlue; }
  virtual TColor GetEditBackgroundColor() { return clWhite; }
  virtual bool GetSingleClick() { return false; }
  virtual TShortCut GetStartKey() { return ShortCut(VK_RETURN, TShiftState{ssCtrl}); }

  void LoadFromContainer() override;
  void ClickEdit() override;
  void SelectAll() override {}
  void Dispatch(TMessage& message) override;

protected:
  void KeyDown(Word& key, TShiftState shift) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
};
