// The grid's text and mask editors, and the edit-mask engine they stand on.
#pragma once

#include "platform/Mask.h"
#include "treelist/dxCntner.h"

// ---- Edit-mask engine -------------------------------------------------------
// Offsets are 0-based character offsets into the edit text; mask positions are
// 1-based positions in the mask string.

enum TdxMaskCharType {
  mcNone,
  mcLiteral,
  mcIntlLiteral,
  mcDirective,
  mcMask,
  mcMaskOpt,
  mcFieldSeparator,
  mcField,
};

enum : unsigned {
  mdReverseDir = 1,
  mdUpperCase = 2,
  mdLowerCase = 4,
  mdLiteralChar = 8,
};
using TdxMaskDirectives = unsigned;

TdxMaskCharType MaskPositionType(const String& mask, Integer pos);
TdxMaskDirectives MaskDirectivesAt(const String& mask, Integer pos);
char LocaleLiteralChar(char ch);
Integer TextOffsetOfMaskPos(const String& mask, Integer pos);
Integer MaskPosOfTextOffset(const String& mask, Integer offset);
bool IsLiteralOffset(const String& mask, Integer offset);
bool MaskSavesLiterals(const String& mask);
char MaskBlankChar(const String& mask);
String FormatWithMask(const String& mask, const String& value, char blank);
String PadMaskField(const String& mask, const String& value, Integer start, Integer stop, Integer len, char blank);
String AlignToMaskLiterals(const String& mask, const String& value, char blank);

// The editing operations over one mask, with the blank and the character
// count taken from it. The mask editor keeps one of these.
struct TdxMaskEngine {
  String EditMask;
  char BlankChar = DefaultBlank;
  Integer CharCount = 0;
  bool SaveLiterals = true;
  bool BlankIsValue = false;

  void SetMask(const String& mask);
  bool HasMask() const { return !EditMask.empty(); }
  String StripMaskFormat(const String& text) const;
  String ApplyMaskFormat(const String& value, bool active) const;
  // False with pos at the first required offset left blank.
  bool CheckMaskComplete(const String& value, Integer& pos) const;
  // pos is a mask position; ch is converted by the case directives.
  bool AcceptCharAt(char& ch, Integer pos) const;
  Integer FindNextLiteral(Integer pos, char ch) const;
  // A refused separator that matches the next literal moves offset behind it
  // and is not a fault; any other refusal beeps.
  bool TypeCharAt(char& ch, Integer& offset) const;
  void BlankRange(String& value, Integer offset, Integer len) const;
  Integer InsertTextAt(String& value, const String& newValue, Integer offset) const;
  Integer NextEditableOffset(Integer offset) const;
  Integer PriorEditableOffset(Integer offset) const;
};


// ---- Editors ----------------------------------------------------------------

// The single-line text editor: an in-place editor over the EDIT control.
class TdxInplaceTextEdit : public TdxInplaceEdit {
  DECLARE_CLASS(TdxInplaceTextEdit, TdxInplaceEdit)
  explicit TdxInplaceTextEdit(TComponent* owner);

  String LoadedText() const { return FLoadedText; }
  Integer MaxLength() const { return FMaxLength; }
  char PasswordChar() const { return FPasswordChar; }
  void SetPasswordChar(char value);
  bool ReadOnly() const { return FReadOnly; }
  bool AutoSelect() const { return FAutoSelect; }
  void SetAutoSelect(bool value) { FAutoSelect = value; }
  bool HideSelection() const { return FHideSelection; }
  void SetHideSelection(bool value);
  bool OEMConvert() const { return FOEMConvert; }
  void SetOEMConvert(bool value);
  Integer CharCase() const { return FCharCase; }
  void SetCharCase(Integer value);
  bool Modified();
  void SetModified(bool value);

  Integer GetEditStyle() override { return FBorderStyle; }
  void SetEditStyle(Integer style) override;
  bool GetReadOnly() override { return FReadOnly; }
  void SetReadOnly(bool value) override;
  void SelectEnd() override;
  void SelectAll() override;
  void SetEditRect() override;
  void LoadFromContainer() override;
  bool WantsTextInput() override { return true; }

  virtual void SetMaxLength(Integer value);
  virtual Integer GetSelStart();
  virtual void SetSelStart(Integer value);
  virtual Integer GetSelLength();
  virtual void SetSelLength(Integer value);
  virtual String GetSelText();
  virtual void Reset();
  virtual Integer GetSelTextBuf(char* buffer, Integer size);
  virtual bool IsEditClass() { return true; }

protected:
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  void KeyDown(Word& key, TShiftState shift) override;
  // Style changes need a new window.
  void RecreateForStyle();

  String FLoadedText;
  Integer FMaxLength = 0;
  Integer FBorderStyle = dxebsNone;
  char FPasswordChar = 0;
  bool FReadOnly = false;
  bool FAutoSelect = true;
  bool FHideSelection = true;
  bool FOEMConvert = false;
  Integer FCharCase = dxecNormal;
  bool FModified = false;
};

// The text editor with an edit mask: literals stay in place, typing overwrites
// one position at a time and the value is checked when the user leaves.
class TdxInplaceMaskEdit : public TdxInplaceTextEdit {
  DECLARE_CLASS(TdxInplaceMaskEdit, TdxInplaceTextEdit)
  explicit TdxInplaceMaskEdit(TComponent* owner) : TdxInplaceTextEdit(owner) {}

  String EditMask() const { return FMask.EditMask; }
  char BlankChar() const { return FMask.BlankChar; }
  Integer CharCount() const { return FMask.CharCount; }
  bool SaveLiterals() const { return FMask.SaveLiterals; }
  bool Masked() const { return FMasked; }
  bool ReEnter() const { return FReEnter; }
  void SetReEnter(bool value) { FReEnter = value; }
  Integer CaretOffset() const { return FCaretOffset; }
  bool BlankIsValue() const { return FMask.BlankIsValue; }
  void SetBlankIsValue(bool value) { FMask.BlankIsValue = value; }
  String UndoText() const { return FUndoText; }

  void ValidateEdit() override;
  bool GetModified() override;
  String GetEditingText() override;
  void LoadFromContainer() override;
  void Reset() override;
  virtual void GetSelection(Integer& start, Integer& stop);
  virtual String GetEditMask() { return Container() ? Container()->GetEditMask() : String(); }

  void SetEditMask(const String& mask);
  // Mask-aware: the value without the blanks (and without literals when they are not saved).
  void SetText(const String& value);
  String GetText();
  bool HasMask() const { return !FMask.EditMask.empty(); }
  void PlaceCaret(Integer pos);
  void CheckCursor();
  [[noreturn]] void RaiseMaskError();

  void Dispatch(TMessage& message) override;

protected:
  void KeyDown(Word& key, TShiftState shift) override;
  void KeyUp(Word& key, TShiftState shift) override;
  void KeyPress(char& key) override;

private:
  String WindowText() { return TdxInplaceTextEdit::GetText(); }
  void SetWindowText(const String& text);
  void CaretForward(Integer pos, Integer incr);
  void CaretBack(Integer pos);
  void HandleArrowKey(Word key, TShiftState shift);
  void HandleHomeEnd(Word key, TShiftState shift);
  void HandleDeleteKey(Word key);
  void HandleCharInput(char ch);
  void HandlePaste();
  void HandleClear();

  TdxMaskEngine FMask;
  bool FMasked = false;
  bool FReEnter = false;
  Integer FCaretOffset = 0;
  Integer FPressX = 0;
  String FUndoText;
};

// The mask editor with a push button at its right end (ellipsis, combo arrow
// or glyph) that a click or the click key fires; a button-only editor has no
// text at all.
VELTRANE_ENUM(TdxEditButtonStyle, ebsSimple, ebsEllipsis, ebsDown, ebsGlyph);
class TdxInplaceButtonEdit : public TdxInplaceMaskEdit {
  DECLARE_CLASS(TdxInplaceButtonEdit, TdxInplaceMaskEdit)
  explicit TdxInplaceButtonEdit(TComponent* owner) : TdxInplaceMaskEdit(owner) {}

  bool ButtonOnly() const { return FButtonOnly; }
  void SetButtonOnly(bool value);
  Integer ButtonWidth() const { return FButtonWidth; }
  TdxEditButtonStyle ButtonStyle() const { return FButtonStyle; }
  void SetButtonStyle(TdxEditButtonStyle value);
  bool Tracking() const { return FTracking; }
  bool Pressed() const { return FPressed; }
  bool HasButton() const { return FButtonStyle != ebsSimple; }

  // Container coordinates: the button is hit only while buttons show on every row.
  virtual bool IsButtonPointHit(Integer x, Integer y);
  virtual Word GetClickKey();
  virtual TdxEditButtonStyle GetEditButtonStyle() { return ebsEllipsis; }
  virtual TBitmap* GetGlyph() { return nullptr; }
  virtual void ButtonClick() {}
  virtual bool GetHideEditCursor() { return false; }
  virtual bool GetButtonOnly() { return false; }
  virtual void ButtonOnlyKey(bool isLeft) {}

  void GetButtonRect(TRect& rect) override;
  bool IsButtonHit(TPoint point) override;
  void SetEditRect() override;
  void LoadFromContainer() override;
  void MouseDownAt(Integer x, Integer y) override;
  bool WantsTextInput() override { return !FButtonOnly; }
  bool IsEditClass() override { return !FButtonOnly; }
  void GetSelection(Integer& start, Integer& stop) override;
  void Dispatch(TMessage& message) override;

protected:
  void KeyDown(Word& key, TShiftState shift) override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  // Draws the button over what the window painted.
  void PaintButton(HDC dc);
  void StopTracking();
  void UpdatePressed(TPoint point);

  bool FButtonOnly = false;
  Integer FButtonWidth = 0;
  TdxEditButtonStyle FButtonStyle = ebsSimple;
  bool FTracking = false;
  bool FPressed = false;
};

// ---- Drop-down editor -------------------------------------------------------

// Lays out an editor with a button strip of that width at its right end: at
// least twenty pixels of text under an auto-width container, the text's
// formatting rectangle ending at the button.
void SetEditRectBesideButton(TdxInplaceTextEdit* edit, Integer buttonWidth);
// The right-end button strip of an editor's client rectangle.
TRect EditorButtonRect(TdxInplaceEdit* edit, Integer buttonWidth);
// WM_ERASEBKGND of an editor with a button: the text area in the editor's colour.
void EraseBesideButton(TdxInplaceEdit* edit, TMessage& message);
// WM_SETCURSOR: the arrow over the button (or everywhere); true when set.
bool SetArrowOverButton(TdxInplaceEdit* edit, TMessage& message, bool everywhere = false);

// The mask editor with a combo arrow that opens a popup window below the cell.
// It owns the open and close rules and routes keys to the open popup; the
// subclasses make, fill and read the popup.
VELTRANE_ENUM(TdxPopupBorder, pbDefault, pbSingle, pbFrame3D);
class TdxInplaceDropDownEdit : public TdxInplaceMaskEdit {
  DECLARE_CLASS(TdxInplaceDropDownEdit, TdxInplaceMaskEdit)
  explicit TdxInplaceDropDownEdit(TComponent* owner) : TdxInplaceMaskEdit(owner) {}

  bool Tracking() const { return FTracking; }
  bool Pressed() const { return FPressed; }
  TWinControl* Popup() const { return FPopup; }
  void SetPopup(TWinControl* value) { FPopup = value; }
  Integer ButtonWidth() const { return FButtonWidth; }
  bool DroppedDown() const { return FDroppedDown; }
  void SetDroppedDown(bool value) { FDroppedDown = value; }
  bool UsesPopup() const { return FUsesPopup; }
  void SetUsesPopup(bool value) { FUsesPopup = value; }
  bool PopupTakesText() const { return FPopupTakesText; }
  void SetPopupTakesText(bool value) { FPopupTakesText = value; }
  // The popup's window exists and shows.
  bool PopupVisible();

  // Alt+Up, Alt+Down and F4 without Alt close an open popup (taking its
  // value) or open a closed one; the key is used up.
  virtual void DropDownKeyDown(Word& key, TShiftState shift);
  virtual bool IsButtonPointHit(Integer x, Integer y);
  virtual void CloseUp(bool accept) {}
  virtual void DropDown() {}
  virtual void BeforeDropDown() {}
  virtual void PopupTextChanged(const String& text) {}
  virtual TdxPopupBorder GetPopupBorder() { return pbDefault; }
  virtual bool GetImmediatePopup() { return false; }

  // Screen position for a popup of that size: below the editor, inside the
  // work area horizontally, above the editor when it would pass the bottom.
  TPoint PopupOrigin(Integer width, Integer height);
  // The popup's left-button release closes it, taking the value when the
  // release lies inside its client area (popup client coordinates).
  void PopupReleased(TWinControl* popup, Integer x, Integer y);

  void GetButtonRect(TRect& rect) override;
  bool IsButtonHit(TPoint point) override;
  void SetEditRect() override;
  bool HasEditBorder() override;
  bool IsFocused() override;
  void ClickEdit() override;
  void MouseDownAt(Integer x, Integer y) override;
  void AfterShowEdit() override;
  void ShowEdit() override;
  void HideEdit() override;
  void WndProc(TMessage& message) override;
  void Dispatch(TMessage& message) override;

protected:
  void KeyDown(Word& key, TShiftState shift) override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  void PaintButton(HDC dc);
  void StopTracking();
  void UpdatePressed(TPoint point);

  bool FTracking = false;
  bool FPressed = false;
  TWinControl* FPopup = nullptr;
  Integer FButtonWidth = 0;
  bool FDroppedDown = false;
  bool FUsesPopup = true;
  bool FPopupTakesText = false;

private:
  // Enter and Esc close an open popup; true when the key was used so.
  bool CloseKeyDown(Word key, TShiftState shift);
  bool RouteKeyToPopup(TMessage& message);
};

// ---- Image editor and image list box ----------------------------------------

class TCustomImageList;

// For drop-down editors that paint their value themselves: the editor is
// only kept wide enough for its button, which takes the client's right end.
void WidenForButton(TdxInplaceEdit* edit, Integer buttonWidth);
TRect ButtonStripRect(TdxInplaceEdit* edit, Integer buttonWidth);

// An owner-drawn list of images with texts; an item's object is its image index.
class TCustomdxImageListBox : public TCustomListBox {
  DECLARE_CLASS(TCustomdxImageListBox, TCustomListBox)
  explicit TCustomdxImageListBox(TComponent* owner);

  TCustomImageList* Images() const { return FImages; }
  void SetImages(TCustomImageList* value);
  bool MultiLineText() const { return FMultiLineText; }
  void SetMultiLineText(bool value);
  // The height of every item: "Wg" in the list's font, or the image height + 2 when larger.
  Integer CalcItemHeight();
  void Dispatch(TMessage& message) override;

protected:
  void DrawItem(Integer index, TRect rect, TOwnerDrawState state) override;
  void MeasureItem(Integer index, Integer& height) override;
  void Notification(TComponent* component, TOperation operation) override;

private:
  TCustomImageList* FImages = nullptr;
  bool FMultiLineText = false;
};

// The image editor's drop-down list: a top-level tool window that never
// takes the focus from the editor, yet shows its selection as focused.
class TdxPopupImageListBox : public TCustomdxImageListBox {
  DECLARE_CLASS(TdxPopupImageListBox, TCustomdxImageListBox)
  explicit TdxPopupImageListBox(TComponent* owner) : TCustomdxImageListBox(owner) {}

  bool Flat() const { return FFlat; }
  void SetFlat(bool value);
  void Dispatch(TMessage& message) override;

protected:
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;

private:
  bool FFlat = false;
};

// Edits a value that is one of a fixed list, each shown as an image and an
// optional description; the lists come from the column's editor class.
class TdxInplaceImageEdit : public TdxInplaceDropDownEdit {
  DECLARE_CLASS(TdxInplaceImageEdit, TdxInplaceDropDownEdit)
  explicit TdxInplaceImageEdit(TComponent* owner);

  TdxPopupImageListBox* ImageList() const { return FImageList; }

  // An item's image index is its position.
  virtual bool GetDefaultImages() { return true; }
  virtual void DoCloseUp(String& value, bool& accept) {}
  virtual bool GetShowDescription() { return true; }
  virtual TCustomImageList* GetImages() { return nullptr; }
  virtual TCustomImageList* GetLargeImages() { return nullptr; }
  virtual Integer GetListWidth() { return 0; }
  virtual Integer GetImageIndexByValue(const String& value) { return -1; }
  virtual void GetValueIndexes(const String& value, Integer& imageIndex, Integer& descriptionIndex) {
    imageIndex = descriptionIndex = -1;
  }
  virtual TStrings* GetImageIndexes() = 0;
  virtual TStrings* GetValues() = 0;
  virtual TStrings* GetDescriptions() = 0;
  virtual Integer GetDropDownRows() { return 7; }
  virtual bool GetMultiLineText() { return false; }
  virtual void ImageArrowKey(bool isLeft) {}

  void LoadFromContainer() override;
  void SetEditRect() override;
  void GetButtonRect(TRect& rect) override;
  bool WantsTextInput() override { return false; }
  bool IsEditClass() override { return false; }
  void GetSelection(Integer& start, Integer& stop) override { start = stop = 0; }
  void DropDown() override;
  void CloseUp(bool accept) override;
  void Dispatch(TMessage& message) override;

protected:
  void KeyDown(Word& key, TShiftState shift) override;
  void PaintWindow(HDC dc) override;

private:
  void ListMouseUp(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);

  TdxPopupImageListBox* FImageList;
};

// ---- Date, check and spin editors -------------------------------------------

class TdxGridDatePopup;

// Resource string of the date editor's refusal.
inline constexpr Integer dxSInvalidDate = 38927;

// The date mask of the locale's short date format ("!99/99/9999;1; " for
// "d/M/yyyy") and the display format with two-digit days and months.
String BuildDateMask();
String BuildEditDateFormat();

// What an unreadable date becomes when no validation refuses it.
VELTRANE_ENUM(TDateOnError, deToday, deNull);

// The drop-down editor for dates: the calendar popup, a date mask when asked,
// and every accepted date shown normalised.
class TdxInplaceDateEdit : public TdxInplaceDropDownEdit {
  DECLARE_CLASS(TdxInplaceDateEdit, TdxInplaceDropDownEdit)
  explicit TdxInplaceDateEdit(TComponent* owner);

  TdxGridDatePopup* DatePopup() const { return FDatePopup; }

  // The popup committed a date (its GetSelStart; NullDate for Clear).
  virtual void DateChosen(TObject* sender) {}
  virtual void DoValidateDate(const String& text, TDateTime& date, bool& error, String& errorText) {}
  virtual TDateOnError GetDateOnError() { return deToday; }
  virtual bool GetDateValidation() { return false; }
  virtual bool GetShowTodayButton() { return true; }
  virtual bool GetShowClearButton() { return true; }
  virtual bool GetUseEditMask() { return false; }

  String GetEditMask() override;
  String GetEditingText() override;
  void ValidateEdit() override;
  void DropDown() override;
  String DateToText(TDateTime date);
  bool TryTextToDate(const String& text, TDateTime& date);

protected:
  void KeyDown(Word& key, TShiftState shift) override;

private:
  String EmptyMaskText();

  TdxGridDatePopup* FDatePopup = nullptr;
};

// Check box sizes measured from the system's check-box bitmap at start-up.
Integer CheckWidth();
Integer CheckHeight();

// The null-value look of a check box.
VELTRANE_ENUM(TdxShowNullFieldStyle, nsUnchecked, nsInactive, nsGrayedChecked);

// A check box drawn in the cell: unchecked (0), checked (1) or grayed (2),
// derived from the value text; Space, a click or the opening click toggle it.
class TdxInplaceCheckEdit : public TdxInplaceEdit {
  DECLARE_CLASS(TdxInplaceCheckEdit, TdxInplaceEdit)
  explicit TdxInplaceCheckEdit(TComponent* owner);

  bool Tracking() const { return FTracking; }
  bool Pressed() const { return FPressed; }

  virtual TColor GetCheckColor() { return Color(); }
  virtual Integer GetStateByValue(const String& text) { return 2; }
  virtual bool GetBorder3D() { return false; }
  virtual TdxShowNullFieldStyle GetShowNullFieldStyle() { return nsGrayedChecked; }
  virtual void CheckArrowKey(bool isLeft) {}
  virtual void Toggle() {}

  Integer GetEditStyle() override { return FBorderStyle; }
  void SetEditStyle(Integer style) override;
  bool GetReadOnly() override { return FReadOnly; }
  void SetReadOnly(bool value) override { FReadOnly = value; }
  void LoadFromContainer() override;
  void ClickEdit() override { Toggle(); }
  void PaintWindow(HDC dc);
  void Dispatch(TMessage& message) override;

protected:
  void CreateParams(TCreateParams& params) override;
  void KeyDown(Word& key, TShiftState shift) override;
  void KeyUp(Word& key, TShiftState shift) override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

private:
  void SetPressed(bool value);
  void StopTracking();

  Integer FBorderStyle = dxebsNone;
  bool FReadOnly = false;
  bool FTracking = false;
  bool FPressed = false;
};

// The mask editor with up and down buttons and keys that step a number.
class TdxInplaceSpinEdit : public TdxInplaceMaskEdit {
  DECLARE_CLASS(TdxInplaceSpinEdit, TdxInplaceMaskEdit)
  explicit TdxInplaceSpinEdit(TComponent* owner) : TdxInplaceMaskEdit(owner) {}

  Integer ButtonWidth() const { return FButtonWidth; }
  bool Tracking() const { return FTracking; }
  bool UpPressed() const { return FUpPressed; }
  bool DownPressed() const { return FDownPressed; }
  bool IsFloat() const { return FIsFloat; }
  // Reads the text and writes it again in the new form.
  void SetIsFloat(bool value);

  virtual bool IsValidSpinChar(char ch);
  virtual Extended GetValue();
  virtual void SetValue(Extended value);
  virtual bool GetEditorEnabled() { return true; }
  virtual bool GetIsFloat() { return false; }
  virtual Extended GetIncrement() { return 1.0; }
  virtual Extended GetMinValue() { return 0; }
  virtual Extended GetMaxValue() { return 0; }
  virtual bool GetUseCtrlIncrement() { return false; }

  String GetEditMask() override { return String(); }
  bool GetModified() override { return false; }
  void GetButtonRect(TRect& rect) override;
  bool IsButtonHit(TPoint point) override;
  void SetEditRect() override;
  void LoadFromContainer() override;
  void ValidateEdit() override;
  // One step up or down (a beep when read-only).
  void Step(bool up);
  Extended CheckValue(Extended value);
  void Dispatch(TMessage& message) override;

protected:
  void KeyDown(Word& key, TShiftState shift) override;
  void KeyUp(Word& key, TShiftState shift) override;
  void KeyPress(char& key) override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void PaintButtons(HDC dc);

private:
  void UpdatePressed(TPoint point);
  void StopTracking();
  void InvalidateButtons();

  Integer FButtonWidth = 0;
  bool FTracking = false;
  bool FUpPressed = false;
  bool FDownPressed = false;
  Integer FPressedPart = 0;  // 1 up, 2 down: the half where tracking began
  bool FIsFloat = false;
};
