// The edit control with buttons and a pop-up: a framed window hosting an
// inner editor chosen by class name, up to two small buttons at its right
// edge and a pop-up window dropping below it, with a value holder behind the
// text. The value travels between the edit, its editor and its pop-up as
// text (WM_SETTEXT / WM_GETTEXT). Also the inner editors for strings, masked
// strings and Boolean values.
#pragma once

#include "platform/Buttons.h"
#include "platform/Mask.h"
#include "platform/StdCtrls.h"
#include "toolkit/dccommon.h"
#include "toolkit/dccontrols.h"

class TCustomDCEdit;
class TEditButton;

// The toolkit's message base; DCM_DRAWVALUE asks an inner editor to draw its
// value on another control's canvas: LParam points at a TDrawValueRecord,
// and an editor that did it answers 1.
constexpr UINT DCM_BASE = 45056;
constexpr UINT DCM_DRAWVALUE = DCM_BASE + 200;
struct TDrawValueRecord {
  TCanvas* Canvas = nullptr;
  TPoint Pos;
};

// ---------------------------------------------------------------------------
// Value holders behind the edited text.

class TEditSource : public TComponent {
  DECLARE_CLASS(TEditSource, TComponent)
  explicit TEditSource(TComponent* AOwner) : TComponent(AOwner) {}
  virtual String GetValue() { return String(); }
  virtual void SetValue(const String& Value) {}
};

// Keeps the one string it was given.
class TDummyEditSource : public TEditSource {
  DECLARE_CLASS(TDummyEditSource, TEditSource)
  explicit TDummyEditSource(TComponent* AOwner) : TEditSource(AOwner) {}
  String GetValue() override { return FValue; }
  void SetValue(const String& Value) override { FValue = Value; }

private:
  String FValue;
};

// Stands for the absence of a pop-up.
class TDummyPopup : public TWinControl {
  DECLARE_CLASS(TDummyPopup, TWinControl)
  explicit TDummyPopup(TComponent* AOwner) : TWinControl(AOwner) {}
};

// ---------------------------------------------------------------------------
// The buttons

VELTRANE_ENUM(TButtonKind, bkCustom, bkDropDown, bkDots);

// A speed button of the scroll-bar width that paints the frame of its edit.
class TEditButton : public TSpeedButton {
  DECLARE_CLASS(TEditButton, TSpeedButton)
  explicit TEditButton(TComponent* AOwner);
  void Click() override;

protected:
  void Paint() override;
};

// The published settings of one button.
class TButtonParams : public TPersistent {
  DECLARE_CLASS(TButtonParams, TPersistent)
  TButtonParams() : TButtonParams(nullptr, nullptr) {}
  TButtonParams(TCustomDCEdit* AEdit, TEditButton* AButton);
  ~TButtonParams() override;
  void Assign(TPersistent* Source) override;

  // 0: automatic (the glyph's width + 4 for a custom glyph, else the scroll-bar width).
  Integer Width() const { return FWidth; }
  void SetWidth(Integer Value);
  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor Value) { FCursor = Value; }
  TButtonKind Kind() const { return FKind; }
  void SetKind(TButtonKind Value);
  // Setting a glyph makes the button custom.
  TBitmap* Glyph() const { return FGlyph; }
  void SetGlyph(TBitmap* Value);
  String Hint() const;
  void SetHint(const String& Value);
  bool ShowHint() const;
  void SetShowHint(bool Value);
  bool ParentShowHint() const;
  void SetParentShowHint(bool Value);
  TNumGlyphs NumGlyphs() const { return FNumGlyphs; }
  void SetNumGlyphs(TNumGlyphs Value);
  bool Visible() const;
  void SetVisible(bool Value);

  TEditButton* Button() const { return FButton; }
  // The width the button gets.
  Integer ButtonWidth() const;
  // Runs the owner's button layout.
  TNotifyEvent OnChange;

private:
  void GlyphChanged(TObject* Sender);
  void ApplyWidth();
  bool IsGlyphStored() const { return FKind == bkCustom; }
  TCustomDCEdit* FEdit = nullptr;
  TEditButton* FButton = nullptr;
  TBitmap* FGlyph = nullptr;
  Integer FWidth = 0;
  TCursor FCursor = crDefault;
  TButtonKind FKind = bkCustom;
  TNumGlyphs FNumGlyphs = 1;
  bool FSettingKind = false;
};

// The shared glyphs of the drop-down and dots buttons (loaded once).
TBitmap* DropDownGlyph();
TBitmap* DotsGlyph();

// ---------------------------------------------------------------------------
// The edit control

class TCustomDCEdit : public TCustomControl {
  DECLARE_CLASS(TCustomDCEdit, TCustomControl)
  explicit TCustomDCEdit(TComponent* AOwner);
  ~TCustomDCEdit() override;
  void BeforeDestruction() override;
  void Dispatch(TMessage& Message) override;
  void WndProc(TMessage& Message) override;
  void SetParent(TWinControl* AParent) override;
  void SetFocus() override;
  bool Focused() override;
  void GetTabOrderList(std::vector<TWinControl*>& List) override;
  void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;
  TComponent* GetChildOwner() override { return this; }
  TComponent* GetChildParent() override { return this; }
  // Children are placed by the button layout only.
  void AlignControls(TControl* AControl, TRect& Rect) override {}

  TControl* EditControl() const { return FEditControl; }
  TWinControl* PopupControl() const { return FPopupControl; }
  TEditSource* EditSource() const { return FEditSource; }
  const String& EditClassName() const { return FEditClassName; }
  void SetEditClassName(const String& Value);
  const String& PopupClassName() const { return FPopupClassName; }
  void SetPopupClassName(const String& Value);
  const String& EditSourceClassName() const { return FEditSourceClassName; }
  void SetEditSourceClassName(const String& Value);
  TButtonParams* Button1Params() const { return FButton1Params; }
  void SetButton1Params(TButtonParams* Value) { FButton1Params->Assign(Value); }
  TButtonParams* Button2Params() const { return FButton2Params; }
  void SetButton2Params(TButtonParams* Value) { FButton2Params->Assign(Value); }
  TEditButton* Button1() const { return FButton1Params->Button(); }
  TEditButton* Button2() const { return FButton2Params->Button(); }
  // 0..2; other values are ignored.
  Integer ButtonCount() const { return FButtonCount; }
  void SetButtonCount(Integer Value);
  bool DroppedDown() const { return FDroppedDown; }
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle Value);
  bool Flat() const { return FFlat; }
  void SetFlat(bool Value);
  bool UseFlatBorder() const { return FUseFlatBorder; }
  void SetUseFlatBorder(bool Value);
  // Frame codes 0-8 (see PaintFrame).
  Integer FlatBorder() const { return FFlatBorder; }
  void SetFlatBorder(Integer Value);
  TColor BorderColor() const { return FBorderColor; }
  void SetBorderColor(TColor Value);
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value);
  bool PopupOnly() const { return FPopupOnly; }
  void SetPopupOnly(bool Value);
  bool DropDownOnClick() const { return FDropDownOnClick; }
  void SetDropDownOnClick(bool Value) { FDropDownOnClick = Value; }
  bool ShowFocusRect() const { return FShowFocusRect; }
  void SetShowFocusRect(bool Value) { FShowFocusRect = Value; }
  bool AutoCreateClasses() const { return FAutoCreateClasses; }
  void SetAutoCreateClasses(bool Value) { FAutoCreateClasses = Value; }
  TDCVersion Version() const { return DCVersionText; }
  // The frame shows its hot look (mouse inside or focused).
  bool IsHot();

  TNotifyEvent OnDropDown;
  TNotifyEvent OnChange;

  // The operations descendants override, in this order.
  virtual void RestoreEditText();
  virtual void SetEditText(const String& Value);
  virtual String GetEditText();
  virtual void UpdateReadOnly();
  virtual void EditWndProc(TMessage& Message);
  virtual void UpdatePopup();
  virtual void AcceptPopupValue();
  virtual bool GetModified();
  virtual bool GetReadOnly();
  virtual void AdjustEditClass(TClass& Class) {}
  virtual void UpdateSource();
  virtual TClass GetDefaultEditClass();
  virtual TClass GetDefaultPopupClass();
  virtual void Change();
  virtual void DropDown();
  virtual void CloseUp(bool Accept);

  // Places the buttons and the editor; closes an open pop-up.
  void LayoutButtons();
  // The edit's value goes to its source (unless suppressed or already running).
  void CommitEdit();
  // Runs the pop-up tracking and mouse-leave timer's work.
  void TimerTick();

protected:
  friend class TButtonParams;
  friend class TEditButton;
  void Loaded() override;
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void PaintFrame();
  void ButtonClicked(TEditButton* Button);
  void RecountButtons();

private:
  void ParamsChanged(TObject* Sender) { LayoutButtons(); }
  void ApplyEditSourceClass();
  void ApplyEditClass();
  void ApplyPopupClass();
  void CreateDefaultParts();
  void SetEditor(TControl* Editor);
  void SetPopup(TWinControl* Popup);
  void HookEditor();
  void UnhookEditor();
  void PopupToDesktop();
  TComponent* FindOwnedOfClass(TClass Class);
  void MouseEntered();
  void MouseLeft();
  void FocusEditor();
  bool EditorFocused();
  bool AppHook(TMessage& Message);
  void CMFontChanged(TMessage& M);
  void CMEnter(TMessage& M);
  void CMExit(TMessage& M);
  void WMSetCursor(TMessage& M);
  void WMParentNotify(TMessage& M);
  friend LRESULT DCEditorWndProc(HWND, UINT, WPARAM, LPARAM);

  TControl* FEditControl = nullptr;
  TWinControl* FPopupControl = nullptr;
  TEditSource* FEditSource = nullptr;
  String FEditClassName, FPopupClassName, FEditSourceClassName;
  TButtonParams* FButton1Params = nullptr;
  TButtonParams* FButton2Params = nullptr;
  Integer FButtonCount = 1;
  bool FDroppedDown = false;
  TBorderStyle FBorderStyle = bsSingle;
  bool FFlat = false;
  bool FUseFlatBorder = false;
  Integer FFlatBorder = 0;
  TColor FBorderColor = cl3DDkShadow;
  bool FReadOnly = false;
  bool FPopupOnly = false;
  bool FDropDownOnClick = false;
  bool FShowFocusRect = true;
  bool FAutoCreateClasses = true;
  // Internal state.
  Integer FPaintedHot = 2;  // 2: not painted yet
  bool FMouseOutside = true;
  bool FLeavePending = false;
  bool FCommitting = false;
  bool FNoCommit = false;
  bool FEntering = false;
  bool FNamesPending = true;
  bool FEditorLeft = false;
  bool FClickPending = false;
  bool FDestroying = false;
  HWND FHookedEditor = nullptr;
  WNDPROC FOldEditProc = nullptr;
  String FSavedText;
  bool FModified = false;
  bool FAppHooked = false;
};

// The published form of the edit control.
class TDCEdit : public TCustomDCEdit {
  DECLARE_CLASS(TDCEdit, TCustomDCEdit)
  explicit TDCEdit(TComponent* AOwner) : TCustomDCEdit(AOwner) {}
};

// The pop-up open now (one at a time in the process) and its owner edit,
// nullptr for a free-standing list.
TWinControl* ActivePopup();
TCustomDCEdit* ActivePopupOwner();
// Tracks Popup: a thread mouse hook closes it when the left button goes down
// or up outside it and its owner. A pop-up open before is closed without
// taking its value first.
void TrackPopup(TWinControl* Popup, TCustomDCEdit* Owner);
// Removes the hook and forgets the pop-up (when it is the tracked one).
void UntrackPopup(TWinControl* Popup);

// ---------------------------------------------------------------------------
// Inner editors

// The default editor of strings: borderless; entering it with the keyboard
// selects its whole text.
class TDCSimpleEdit : public TCustomEdit {
  DECLARE_CLASS(TDCSimpleEdit, TCustomEdit)
  explicit TDCSimpleEdit(TComponent* AOwner);
  void Dispatch(TMessage& Message) override;

protected:
  void CreateParams(TCreateParams& Params) override;
};

// A string editor with an edit mask.
class TDCMaskEdit : public TCustomMaskEdit {
  DECLARE_CLASS(TDCMaskEdit, TCustomMaskEdit)
  explicit TDCMaskEdit(TComponent* AOwner);
  void Dispatch(TMessage& Message) override;

protected:
  void CreateParams(TCreateParams& Params) override;
};

// The editor of Boolean values: a check box whose value is "True" or "False".
class TCheckEdit : public TCustomControl {
  DECLARE_CLASS(TCheckEdit, TCustomControl)
  explicit TCheckEdit(TComponent* AOwner);
  void Dispatch(TMessage& Message) override;
  void SetFocus() override;
  void Click() override;

  bool Checked() const { return FChecked; }
  void SetChecked(bool Value);
  bool Inverted() const { return FInverted; }
  void SetInverted(bool Value) { FInverted = Value; }
  bool CheckFlat() const { return FCheckFlat; }
  void SetCheckFlat(bool Value);
  bool CheckFullHeight() const { return FCheckFullHeight; }
  void SetCheckFullHeight(bool Value);
  bool ClickAnywhere() const { return FClickAnywhere; }
  void SetClickAnywhere(bool Value) { FClickAnywhere = Value; }
  bool Modified() const { return FModified; }
  // The value as text: Checked xor Inverted.
  bool Value() const { return FChecked != FInverted; }

  // The frame-control state of the box (DFCS_*).
  virtual UINT GetCheckStyle() { return 0; }
  void Toggle();
  // Draws the box and the caption on Canvas at Pos.
  void DrawValue(TCanvas* Canvas, TPoint Pos);

protected:
  void Paint() override;
  void KeyDown(Word& Key, TShiftState Shift) override;

private:
  TCustomDCEdit* OwnerEdit() const;
  bool FChecked = false;
  bool FInverted = false;
  bool FCheckFlat = false;
  bool FCheckFullHeight = false;
  bool FClickAnywhere = false;
  bool FModified = false;
};

// Registers an editor or pop-up class for a value type (the toolkit's class
// registries); a nullptr pop-up means the type has none.
void RegisterEditClass(PTypeInfo ValueType, TClass EditClass, const String& Argument = String(),
                       bool IsDefault = false);
void RegisterPopupClass(PTypeInfo ValueType, TClass PopupClass);
// The type information the registries use for colours.
PTypeInfo ColorTypeInfo();
// Makes the classes of this unit known (form descriptions, registries).
void RegisterDCEditClasses();
