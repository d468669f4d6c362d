// The extra in-place editors of the grid: pick list, calculator, time,
// currency and hyperlink editors, and the unit they share.
#pragma once

#include "platform/Buttons.h"
#include "platform/Forms.h"
#include "platform/Graphics.h"
#include "platform/Menus.h"
#include "platform/StdCtrls.h"
#include "platform/Variants.h"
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

// ---- Pictures, the popup toolbar, the memo and graphic editors -------------

// A stream over bytes it does not own; writes write nothing.
class TMemoryStreamReadOnly : public TCustomMemoryStream {
  DECLARE_CLASS(TMemoryStreamReadOnly, TCustomMemoryStream)
  TMemoryStreamReadOnly(const void* data, Int64 size);
  Integer Write(const void* buffer, Integer count) override { return 0; }
};

// A cell value into a picture: a byte string, maybe behind the 8-byte header
// (1, 0x0100, length - 8) of stored blobs, as a graphicClass (nullptr: a
// bitmap). Anything else, and bytes that do not decode, clear the picture;
// it never raises.
void LoadPicture(TPicture* picture, TGraphicClass graphicClass, const Variant& value);

// Paints a picture into a cell: stretched keeping its proportions from the
// top-left, or centred at its own size; the rest of the rectangle in the
// canvas's brush. Shadowed lays the selection's halftone over it, drawn
// through buffer when one is given.
void DrawPicture(TCanvas* canvas, const TRect& rect, TPicture* picture, bool stretch, bool quickDraw, bool shadowed,
                 TBitmap* buffer);

VELTRANE_ENUM(TdxPopupToolBarAlignment, ptaLeft, ptaRight, ptaTop, ptaBottom);
VELTRANE_ENUM(TdxPopupToolBarButton, ptbCut, ptbCopy, ptbPaste, ptbDelete, ptbLoad, ptbSave, ptbCustom);
using TdxPopupToolBarButtons = TSet<TdxPopupToolBarButton>;
using TdxPopupToolBarClickEvent = TMethodEvent<void(TObject* sender, Integer index)>;

inline constexpr Integer dxPopupToolBarButtonCount = 7;
// The stored position of a toolbar that has none.
inline constexpr Integer dxNoToolBarPos = -10000;

// The floating tool window of the graphic editor: Cut, Copy, Paste, Delete,
// Load, Save and a custom button beside the cell. It follows the clipboard,
// so that Paste is enabled only while a picture is on it, and never takes
// the activation from the grid's form.
class TdxPopupToolBar : public TForm {
  DECLARE_CLASS(TdxPopupToolBar, TForm)
  explicit TdxPopupToolBar(TComponent* owner);
  ~TdxPopupToolBar() override;
  void Dispatch(TMessage& message) override;

  TdxPopupToolBarAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TdxPopupToolBarAlignment value);
  TdxPopupToolBarButtons Buttons() const { return FButtonSet; }
  void SetButtons(TdxPopupToolBarButtons value);
  bool ShowCaptions() const { return FShowCaptions; }
  void SetShowCaptions(bool value);
  String CustomButtonCaption() const { return FCustomCaption; }
  void SetCustomButtonCaption(const String& value);
  // A copy; nullptr gives the plain button-face square back.
  void SetCustomButtonGlyph(TBitmap* value);
  TSpeedButton* Button(Integer index) const { return FButtonArr[index]; }

  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool value) { FReadOnly = value; }
  bool Empty() const { return FEmpty; }
  void SetEmpty(bool value) { FEmpty = value; }
  bool ShowAllowed() const { return FShowAllowed; }
  void SetShowAllowed(bool value) { FShowAllowed = value; }
  bool Closed() const { return FClosed; }
  void SetClosed(bool value) { FClosed = value; }
  bool InClipboardChain() const { return FInClipboardChain; }
  // The editor that owns it; focus moving there keeps it shown.
  TWinControl* Editor() const { return FEditor; }
  void SetEditor(TWinControl* value) { FEditor = value; }

  // Sizes the client for the shown buttons and places them.
  void Layout();
  void UpdateButtonStates();
  // The top-left for an editor at p (screen) of ew x eh, inside the work area.
  TPoint CalcPosition(TPoint p, Integer ew, Integer eh);
  // Shown without activation and topmost, the owner form's caption kept active.
  void ShowToolBar();
  void HideToolBar();
  bool Showing();

  TdxPopupToolBarClickEvent OnButtonClick;

protected:
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  void DestroyWnd() override;

private:
  void ButtonClicked(TObject* sender);
  void LeaveClipboardChain();
  void KeepOwnerCaptionActive();
  void MakeCustomGlyph(TBitmap* glyph);

  TdxPopupToolBarAlignment FAlignment = ptaRight;
  TdxPopupToolBarButtons FButtonSet;
  bool FShowCaptions = true;
  String FCustomCaption;
  TSpeedButton* FButtonArr[dxPopupToolBarButtonCount] = {};
  bool FReadOnly = false;
  bool FEmpty = false;
  bool FShowAllowed = true;
  bool FClosed = false;
  bool FInClipboardChain = false;
  HWND FNextViewer = nullptr;
  TWinControl* FEditor = nullptr;
};

// The toolbar's settings as a grid column keeps them.
class TdxPopupToolBarWindow : public TPersistent {
  DECLARE_CLASS(TdxPopupToolBarWindow, TPersistent)
  TdxPopupToolBarWindow() = default;
  ~TdxPopupToolBarWindow() override;
  void Assign(TPersistent* source) override;

  TdxPopupToolBarAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TdxPopupToolBarAlignment value) { FAlignment = value; }
  TdxPopupToolBarButtons Buttons() const { return FButtons; }
  void SetButtons(TdxPopupToolBarButtons value) { FButtons = value; }
  bool ShowCaptions() const { return FShowCaptions; }
  void SetShowCaptions(bool value) { FShowCaptions = value; }
  String CustomButtonCaption() const { return FCustomButtonCaption; }
  void SetCustomButtonCaption(const String& value) { FCustomButtonCaption = value; }
  // Made on first read.
  TBitmap* CustomButtonGlyph();
  // nullptr frees it; a bitmap is copied.
  void SetCustomButtonGlyph(TBitmap* value);
  bool HasCustomButtonGlyph() const { return FCustomButtonGlyph != nullptr; }
  bool Visible() const { return FVisible; }
  void SetVisible(bool value) { FVisible = value; }

private:
  TdxPopupToolBarAlignment FAlignment = ptaBottom;
  TdxPopupToolBarButtons FButtons{ptbCut, ptbCopy, ptbPaste, ptbDelete, ptbLoad, ptbSave};
  bool FShowCaptions = true;
  String FCustomButtonCaption;
  TBitmap* FCustomButtonGlyph = nullptr;
  bool FVisible = true;
};

// A multi-line text editor for long texts: Enter breaks the line, the arrows
// and page keys move the caret between lines.
class TdxInplaceMemoEdit : public TdxInplaceTextEdit {
  DECLARE_CLASS(TdxInplaceMemoEdit, TdxInplaceTextEdit)
  explicit TdxInplaceMemoEdit(TComponent* owner) : TdxInplaceTextEdit(owner) {}

  // 0 none, 1 horizontal, 2 vertical, 3 both.
  Integer ScrollBars() const { return FScrollBars; }
  void SetScrollBars(Integer value);
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool value);

  virtual Integer GetScrollBars() { return 0; }
  virtual bool GetWordWrap() { return true; }

  void LoadFromContainer() override;
  void SetEditRect() override;

protected:
  void CreateParams(TCreateParams& params) override;
  void KeyDown(Word& key, TShiftState shift) override;

private:
  Integer FScrollBars = 0;
  bool FWordWrap = true;
};

// Shows a cell's picture and edits it through the popup toolbar beside it.
class TdxInplaceGraphicEdit : public TdxInplaceEdit {
  DECLARE_CLASS(TdxInplaceGraphicEdit, TdxInplaceEdit)
  explicit TdxInplaceGraphicEdit(TComponent* owner);
  ~TdxInplaceGraphicEdit() override;

  TPicture* Picture() const { return FPicture; }
  TdxPopupToolBar* ToolBar() const { return FToolBar; }

  virtual TGraphicClass GetGraphicClass() { return nullptr; }
  virtual bool GetStretch() { return true; }
  virtual Variant GetValue() { return Null(); }
  virtual void DoNavigate(bool backward) {}
  virtual void AssignPicture(TPicture* picture) {}
  virtual void ClearValue() {}
  virtual bool IsValueEmpty() { return false; }
  virtual void DoCustomClick() {}
  virtual TdxPopupToolBarWindow* GetPopupToolBar() { return nullptr; }
  virtual TPoint GetPopupToolBarPos() { return TPoint{dxNoToolBarPos, dxNoToolBarPos}; }
  virtual void SetPopupToolBarPos(Integer x, Integer y) {}
  virtual bool GetPopupToolbarPosStored() { return true; }

  Integer GetEditStyle() override { return FEditStyle; }
  void SetEditStyle(Integer style) override;
  bool GetReadOnly() override { return FReadOnly; }
  void SetReadOnly(bool value) override { FReadOnly = value; }
  void LoadFromContainer() override;
  bool IsFocused() override;
  void FocusEntered() override;
  void FocusLost(TMessage& message) override;
  void Dispatch(TMessage& message) override;

  // The toolbar's commands by button index (0 Cut .. 6 Custom).
  void ToolBarCommand(Integer index);

protected:
  void CreateParams(TCreateParams& params) override;
  void PaintWindow(HDC dc) override;
  void KeyDown(Word& key, TShiftState shift) override;

private:
  void ToolBarButtonClick(TObject* sender, Integer index);
  // The value into the picture; true when it holds a graphic.
  bool LoadValue();
  void CopyValue();

  Integer FEditStyle = dxebsNone;
  TPicture* FPicture;
  TdxPopupToolBar* FToolBar;
  bool FReadOnly = false;
  TPoint FLastToolBarPos{dxNoToolBarPos, dxNoToolBarPos};
};

// ---- Time editor --------------------------------------------------------------------

// A spin editor on the mask "00:00:00" whose steps are an hour, a minute or a
// second by the section under the caret; values stay within one day.
class TdxInplaceTimeEdit : public TdxInplaceSpinEdit {
  DECLARE_CLASS(TdxInplaceTimeEdit, TdxInplaceSpinEdit)
  explicit TdxInplaceTimeEdit(TComponent* owner);
  ~TdxInplaceTimeEdit() override;

  // 'H', 'N' or 'S': the section of the caret.
  char CaretSection();

  String GetEditMask() override { return "00:00:00;1;0"; }
  bool IsValidSpinChar(char key) override;
  Extended GetValue() override;
  void SetValue(Extended value) override;
  Extended GetIncrement() override;
  void SelectAll() override {}
  bool GetModified() override { return false; }

protected:
  void KeyDown(Word& key, TShiftState shift) override;
};
