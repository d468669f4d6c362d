// The extra in-place editors of the grid: pick list, calculator, time,
// currency and hyperlink editors, and the unit they share.
#pragma once

#include "platform/Menus.h"
#include "platform/StdCtrls.h"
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

// ---- Pick list -------------------------------------------------------------------

// Shows a list window at the editor's popup place without activating it and
// marks the editor dropped down; hiding cancels any mouse capture first. The
// pick and lookup editors open their lists so.
void ShowDropDownList(TdxInplaceDropDownEdit* edit, TWinControl* list);
void HideDropDownList(TdxInplaceDropDownEdit* edit, TWinControl* list);

// The list a pick editor opens under its cell: a top-level tool window with
// a type-ahead search of its own.
class TPopupListbox : public TCustomListBox {
  DECLARE_CLASS(TPopupListbox, TCustomListBox)
  explicit TPopupListbox(TComponent* owner) : TCustomListBox(owner) {}

  bool Flat() const { return FFlat; }
  void SetFlat(bool value);
  String SearchText() const { return FSearchText; }

protected:
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  void KeyPress(char& key) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

private:
  String FSearchText;
  DWORD FSearchTickCount = 0;
  bool FFlat = false;
};

// A drop-down editor whose value is picked from a list of strings: typed text
// completes against the list. A derived editor supplies the strings, the
// value's text and the writing of a pick.
class TdxInplacePickEdit : public TdxInplaceDropDownEdit {
  DECLARE_CLASS(TdxInplacePickEdit, TdxInplaceDropDownEdit)
  explicit TdxInplacePickEdit(TComponent* owner);
  ~TdxInplacePickEdit() override;

  TPopupListbox* ListBox() const { return FListBox; }
  bool Searching() const { return FSearching; }
  String SearchText() const { return FSearchText; }

  virtual void DoCloseUp(String& value, bool& accept) {}
  virtual String GetFieldText() { return String(); }
  virtual bool GetImmediateDropDown() { return true; }
  virtual TStrings* GetItems() = 0;
  virtual Integer GetDropDownRows() { return 7; }
  virtual bool GetCycleOnDblClick() { return false; }
  virtual void SetEditValue(const String& value) {}
  virtual bool GetDropDownListStyle() { return false; }

  // The alphabetically first item that begins with text, compared without
  // case; -1 when none does.
  Integer FindItemIndex(const String& text);

  void DropDown() override;
  void CloseUp(bool accept) override;
  void PopupTextChanged(const String& text) override;
  void LoadFromContainer() override;

protected:
  void CreateWnd() override;
  void KeyDown(Word& key, TShiftState shift) override;
  void KeyPress(char& key) override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;

private:
  void EndSearch();
  // Completes the search text against the list; true when an item matched.
  bool MatchSearch();

  TPopupListbox* FListBox = nullptr;
  bool FSearching = false;
  String FSearchText;
  bool FInKeyPress = false;
};

// ---- Calc editor -------------------------------------------------------------------

class TdxInplaceCalcEdit;

// The calculator as the calc editor's drop-down: the editor's text is its display.
class TdxPopupCalculator : public TCustomdxCalculator {
  DECLARE_CLASS(TdxPopupCalculator, TCustomdxCalculator)
  explicit TdxPopupCalculator(TComponent* owner) : TCustomdxCalculator(owner) {}

  bool Flat() const { return FFlat; }
  void SetFlat(bool value);
  TdxInplaceCalcEdit* Editor() const { return FEditor; }
  void SetEditor(TdxInplaceCalcEdit* value) { FEditor = value; }
  bool QuickClose() const { return FQuickClose; }
  void SetQuickClose(bool value) { FQuickClose = value; }

  String GetEditorValue() override;
  void SetEditorValue(const String& value) override;

protected:
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  void KeyDown(Word& key, TShiftState shift) override;
  void KeyPress(char& key) override;

private:
  // Closes the calculator; the editor keeps the result as a change.
  void Close();

  bool FFlat = false;
  TdxInplaceCalcEdit* FEditor = nullptr;
  bool FQuickClose = false;
};

// A numeric text box whose drop-down is a calculator.
class TdxInplaceCalcEdit : public TdxInplaceDropDownEdit {
  DECLARE_CLASS(TdxInplaceCalcEdit, TdxInplaceDropDownEdit)
  explicit TdxInplaceCalcEdit(TComponent* owner);
  ~TdxInplaceCalcEdit() override;

  TdxPopupCalculator* Calculator() const { return FCalculator; }

  virtual TdxButtonStyle GetButtonStyle() { return bsStandard; }
  virtual bool GetShowButtonFrame() { return false; }
  virtual Byte GetPrecision() { return 13; }
  virtual bool GetQuickClose() { return false; }

  void DropDown() override;
  void CloseUp(bool accept) override {}
  void LoadFromContainer() override;
  // The calculator closed: Reset goes back to the text loaded from the cell
  // and the editor counts as changed.
  void CalculatorClosed();

protected:
  void KeyDown(Word& key, TShiftState shift) override;

private:
  TdxPopupCalculator* FCalculator = nullptr;
  String FCellText;
};
