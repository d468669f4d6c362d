// The editor container and the in-place editor bases: the questions a host
// control answers so that one small editor window can configure itself over
// a cell, ask for permission and hand its text back.
#pragma once

#include "platform/Controls.h"

class TdxInplaceEdit;

// Character case an editor applies to what is typed (GetEditCharCase).
inline constexpr Integer dxecNormal = 0;
inline constexpr Integer dxecUpperCase = 1;
inline constexpr Integer dxecLowerCase = 2;

// Border of an in-place editor (GetEditBorderStyle).
inline constexpr Integer dxebsNone = 0;
inline constexpr Integer dxebsSingle = 1;

// Private messages between drop-down editors and their popups.
inline constexpr UINT WM_DX_POPUPCLOSED = WM_APP + 101;
inline constexpr UINT WM_DX_OPENPOPUP = WM_APP + 102;

// A control that hosts in-place editors. Every answer is virtual: the tree
// list gives its own (focused column's colour and font, read-only columns).
class TCustomdxContainer : public TCustomControl {
  DECLARE_CLASS(TCustomdxContainer, TCustomControl)
  explicit TCustomdxContainer(TComponent* owner);

  virtual Integer GetEditCharCase() { return dxecNormal; }
  virtual TColor GetEditColor() { return Color(); }
  virtual TFont* GetEditFont() { return Font(); }
  virtual String GetEditMask() { return String(); }
  virtual String GetEditText() { return String(); }
  virtual Integer GetEditMaxLength() { return 0; }
  // Key-downs of the editor are reported through the container's OnKeyDown.
  virtual void DoEditKeyDown(Word& key, TShiftState shift) { OnKeyDown(this, key, shift); }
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

  // The container's own key and click handling, for the editor to hand keys on.
  void EditorKeyDown(Word& key, TShiftState shift) { KeyDown(key, shift); }
  void EditorKeyUp(Word& key, TShiftState shift) { KeyUp(key, shift); }
  void EditorKeyPress(char& key) { KeyPress(key); }
  void EditorDblClick() { DblClick(); }
};

// The base of every cell editor: a child window of the container.
class TdxInplaceEdit : public TWinControl {
  DECLARE_CLASS(TdxInplaceEdit, TWinControl)
  explicit TdxInplaceEdit(TComponent* owner);

  TCustomdxContainer* Container() const { return FContainer; }
  void SetContainer(TCustomdxContainer* container) { FContainer = container; }
  // Places the editor over a rectangle of the container's client area;
  // an empty rectangle hides it.
  void ShowAtRect(TRect rect);
  void BeginLock() { FLockCount++; }
  void EndLock() {
    if (FLockCount > 0) FLockCount--;
  }
  Integer LockCount() const { return FLockCount; }
  bool Shown() const { return FShown; }
  bool Hiding() const { return FHiding; }
  void SetHiding(bool value) { FHiding = value; }
  bool ClickAnywhere() const { return FClickAnywhere; }
  void SetClickAnywhere(bool value) { FClickAnywhere = value; }
  DWORD ClickTime() const { return FClickTime; }
  void SetClickTime(DWORD value) { FClickTime = value; }

  virtual void FocusEntered() {}
  virtual void GetButtonRect(TRect& rect) { rect = TRect{-1, -1, -1, -1}; }
  virtual bool IsButtonHit(TPoint point) { return false; }
  virtual bool CanModify() { return FContainer && FContainer->CanEditModify(); }
  virtual void SetEditRect() {}
  virtual Integer GetEditStyle() = 0;
  virtual void SetEditStyle(Integer style) = 0;
  virtual bool GetReadOnly() { return FContainer && FContainer->GetEditReadOnly(); }
  virtual void SetReadOnly(bool value) {}
  virtual bool GetModified() { return FMaskedFlag; }
  virtual void SelectEnd() {}
  virtual void FocusLost(TMessage& message);
  virtual void SelectAll() {}
  virtual void ValidateEdit() {}
  virtual String GetEditingText() { return GetText(); }
  virtual void SetEditingText(const String& text);
  virtual void LoadFromContainer();
  virtual void ClickEdit() {}
  virtual void MouseDownAt(Integer x, Integer y) {}
  virtual bool HasEditBorder() { return FContainer && FContainer->IsFlatLookAndFeel(); }
  virtual bool IsFocused();
  virtual bool IsShowButtonAlways() { return FContainer && FContainer->IsShowButtonAlways(); }
  virtual bool WantsTextInput() { return false; }
  virtual bool IsPointInEdit(TPoint point);
  virtual void AfterShowEdit() {}
  virtual void ShowEdit();
  virtual void HideEdit();

  void WndProc(TMessage& message) override;
  void Dispatch(TMessage& message) override;
  void DblClick() override;

protected:
  void KeyDown(Word& key, TShiftState shift) override;
  void KeyUp(Word& key, TShiftState shift) override;
  void KeyPress(char& key) override;

  bool FMaskedFlag = false;

private:
  TCustomdxContainer* FContainer = nullptr;
  bool FShown = false;
  Integer FLockCount = 0;
  bool FHiding = false;
  bool FClickAnywhere = false;
  DWORD FClickTime = 0;
};

// The base of the drop-down windows an editor opens.
class TdxInplacePopupControl : public TCustomControl {
  DECLARE_CLASS(TdxInplacePopupControl, TCustomControl)
  explicit TdxInplacePopupControl(TComponent* owner);

  bool PopupMode() const { return FPopupMode; }
  void SetPopupMode(bool value) { FPopupMode = value; }
  TdxInplaceEdit* OwnerEdit() const { return FOwnerEdit; }
  void SetOwnerEdit(TdxInplaceEdit* value) { FOwnerEdit = value; }

  virtual void HidePopup();
  virtual void ShowPopup();
  void WndProc(TMessage& message) override;

protected:
  void CreateParams(TCreateParams& params) override;

private:
  bool FPopupMode = false;
  TdxInplaceEdit* FOwnerEdit = nullptr;
};

// Removes one pending message with that number from the window's queue; a
// quit request taken out on the way is posted again.
void RemoveCharMessage(HWND window, UINT messageId);

// Converts cell text to a date: dots count as blanks ("1.2.2000" reads as
// "1 2 2000"); text that is not a date gives today. Never raises.
TDateTime TextToDateValue(const String& text);
