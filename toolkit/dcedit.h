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

namespace inneredit {
// The string editors sit inside the edit's frame: no border and no 3-D look
// of their own, and the size the edit gives them.
void Make(TCustomEdit* Edit);
void Borderless(TCreateParams& Params);
// Entering with the keyboard selects the whole text; a click places the caret.
bool Entered(TCustomEdit* Edit, TMessage& Message);
}  // namespace inneredit

// A string editor over Base that sits borderless inside the edit.
template <class Base>
class TInnerEdit : public Base {
public:
  explicit TInnerEdit(TComponent* AOwner) : Base(AOwner) { inneredit::Make(this); }
  void Dispatch(TMessage& Message) override {
    if (!inneredit::Entered(this, Message)) Base::Dispatch(Message);
  }

protected:
  void CreateParams(TCreateParams& Params) override {
    Base::CreateParams(Params);
    inneredit::Borderless(Params);
  }
};

// The default editor of strings.
class TDCSimpleEdit : public TInnerEdit<TCustomEdit> {
  DECLARE_CLASS(TDCSimpleEdit, TInnerEdit<TCustomEdit>)
  using TInnerEdit::TInnerEdit;
};

// A string editor with an edit mask.
class TDCMaskEdit : public TInnerEdit<TCustomMaskEdit> {
  DECLARE_CLASS(TDCMaskEdit, TInnerEdit<TCustomMaskEdit>)
  using TInnerEdit::TInnerEdit;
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

// ---------------------------------------------------------------------------
// List boxes with columns and the pop-up lists

class TDCListBox;

class TDCListBoxColumn : public TCollectionItem {
  DECLARE_CLASS(TDCListBoxColumn, TCollectionItem)
  explicit TDCListBoxColumn(TCollection* ACollection) : TCollectionItem(ACollection) {}
  void Assign(TPersistent* Source) override;
  // 0: as wide as the widest text of the column.
  Integer ColumnSize() const { return FColumnSize; }
  void SetColumnSize(Integer Value);
  TLeftRightAlign Alignment() const { return FAlignment; }
  void SetAlignment(TLeftRightAlign Value);

private:
  Integer FColumnSize = 0;
  TLeftRightAlign FAlignment = lrLeftJustify;
};

class TDCListBoxColumns : public TCollection {
  DECLARE_CLASS(TDCListBoxColumns, TCollection)
  explicit TDCListBoxColumns(TDCListBox* AListBox = nullptr);
  TDCListBoxColumn* Items(Integer Index) const { return static_cast<TDCListBoxColumn*>(TCollection::Items(Index)); }
  TDCListBoxColumn* Add() { return static_cast<TDCListBoxColumn*>(TCollection::Add()); }

protected:
  TPersistent* GetOwner() override;
  void Update(TCollectionItem* Item) override;

private:
  TDCListBox* FListBox;
};

// A list box whose items can show "|"-separated columns, each with a bold
// run between "~" markers.
class TDCListBox : public TCustomListBox {
  DECLARE_CLASS(TDCListBox, TCustomListBox)
  explicit TDCListBox(TComponent* AOwner);
  ~TDCListBox() override;
  void Dispatch(TMessage& Message) override;

  TDCListBoxColumns* Columns() const { return FColumns; }
  void SetColumns(TDCListBoxColumns* Value) { FColumns->Assign(Value); }
  bool ShowColumns() const { return FShowColumns; }
  void SetShowColumns(bool Value);
  TFont* BoldFont() const { return FBoldFont; }
  // The column's fixed size, else the widest text measured (0 when none).
  Integer ColumnWidth(Integer Index);
  Integer AutoWidthCount() const { return Integer(FAutoWidths.size()); }
  // Measures every item's columns again (column mode, redraw not suspended).
  void UpdateAutoWidths();
  // How many items UpdateAutoWidths measured in all (for the speed checks).
  Integer MeasuredItems() const { return FMeasuredItems; }

protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void DrawItem(Integer Index, TRect Rect, TOwnerDrawState State) override;
  void UpdateBoldFont();

private:
  TDCListBoxColumns* FColumns;
  TFont* FBoldFont;
  std::vector<Integer> FAutoWidths;
  Integer FRedrawSuspended = 0;
  Integer FMeasuredItems = 0;
  bool FShowColumns = false;
};

// The list that drops down under an edit; its value is the selected item's text.
class TPopupListBox : public TDCListBox {
  DECLARE_CLASS(TPopupListBox, TDCListBox)
  explicit TPopupListBox(TComponent* AOwner);
  void Dispatch(TMessage& Message) override;

  // Closes through the owner edit, which takes the value when Accept.
  virtual void CloseUp(bool Accept);
  // Right after the window is made.
  virtual void PopupHandleCreated() {}

protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  // The edit whose pop-up this is, if any.
  TCustomDCEdit* OwnerEdit() const { return dynamic_cast<TCustomDCEdit*>(Owner()); }
  // The selected item's text, "" with none.
  String SelectedText();

private:
  void TrackMouse(TPoint P);
};

using TPopupSelectEvent = TMethodEvent<void(TObject* Sender, Integer Index)>;

// A column list opened at a point of any control, whose keys it takes while shown.
class TDCPopupListBox : public TPopupListBox {
  DECLARE_CLASS(TDCPopupListBox, TPopupListBox)
  explicit TDCPopupListBox(TComponent* AOwner);
  ~TDCPopupListBox() override;
  void CloseUp(bool Accept) override;
  void PopupHandleCreated() override;
  // Shows the list at a screen point (moved left or up at the screen's edges).
  void Open(Integer X, Integer Y);

  // Called once when the list closes: the chosen index, or -1.
  TPopupSelectEvent OnSelect;

protected:
  void DestroyWnd() override;

private:
  friend LRESULT PopupParentWndProc(HWND, UINT, WPARAM, LPARAM);
  void HookParent();
  void UnhookParent();
  bool AppHook(TMessage& Message);
  HWND FHookedParent = nullptr;
  WNDPROC FOldParentProc = nullptr;
  bool FAppHooked = false;
};

// Opens a column list of Items at the client point (X, Y) of Control, one
// column per alignment, in Font (nullptr: "MS Sans Serif", 8). The list has
// no owner: its parent Control frees it, or the caller.
TDCPopupListBox* ShowPopupListBox(TWinControl* Control, TStrings* Items, Integer X, Integer Y,
                                  const std::vector<TLeftRightAlign>& Columns, TFont* Font,
                                  const TPopupSelectEvent& OnSelect);

// ---------------------------------------------------------------------------
// Colour, brush and pen boxes: owner-drawn pop-up lists of swatches with names.

// The brush styles' names in the order of TBrushStyle ("Solid" ... "DiagCross").
const String& BrushStyleName(TBrushStyle Style);
// The 42 colours of the colour box: the sixteen basic ones, the system ones, clNone.
const std::vector<TColor>& PopupColorList();

// What the three boxes share: the value's items, the width that shows the
// longest name, and the item drawing with a swatch and a name.
class TGraphicPopupBox : public TPopupListBox {
  DECLARE_CLASS(TGraphicPopupBox, TPopupListBox)
  explicit TGraphicPopupBox(TComponent* AOwner);
  void Dispatch(TMessage& Message) override;
  void Click() override;

  bool DisplayNames() const { return FDisplayNames; }
  void SetDisplayNames(bool Value);
  // The value of an item as text ("clRed", "bsClear", "psDot").
  virtual String ItemValueText(Integer Index) = 0;
  // The name drawn beside the item's swatch.
  virtual String ItemCaption(Integer Index) = 0;

protected:
  void CreateWnd() override;
  void DrawItem(Integer Index, TRect Rect, TOwnerDrawState State) override;
  virtual void FillItems() = 0;
  // The longest name the box can show.
  virtual String LongestName() = 0;
  virtual void DrawSwatch(TCanvas* Canvas, Integer Index, const TRect& Swatch) = 0;
  // The selected item becomes the value.
  virtual void TakeSelected() = 0;
  // The item holding the value, -1 when none.
  virtual Integer ValueIndex() = 0;
  bool FDisplayNames = true;
};

class TPopupColorBox : public TGraphicPopupBox {
  DECLARE_CLASS(TPopupColorBox, TGraphicPopupBox)
  explicit TPopupColorBox(TComponent* AOwner) : TGraphicPopupBox(AOwner) {}
  TColor Value() const { return FValue; }
  void SetValue(TColor Value);
  String ItemValueText(Integer Index) override;
  String ItemCaption(Integer Index) override;
  void Click() override;

protected:
  void FillItems() override;
  String LongestName() override { return "clInactiveCaptionText"; }
  void DrawSwatch(TCanvas* Canvas, Integer Index, const TRect& Swatch) override;
  void TakeSelected() override;
  Integer ValueIndex() override;

private:
  TColor FValue = clBlack;
};

// A box of the styles of an enumeration, item i standing for style i.
template <class TStyle>
class TStylePopupBox : public TGraphicPopupBox {
public:
  using TGraphicPopupBox::TGraphicPopupBox;
  TStyle Value() const { return FValue; }
  void SetValue(TStyle Value) {
    if (HandleAllocated() && ItemIndex() >= 0 && Value == FValue) return;
    FValue = Value;
    if (HandleAllocated()) SetItemIndex(Integer(Value));
  }

protected:
  void TakeSelected() override {
    if (ItemIndex() >= 0) FValue = TStyle(ItemIndex());
  }
  Integer ValueIndex() override { return Integer(FValue); }
  // The first style, bsSolid or psSolid.
  TStyle FValue = TStyle(0);
};

class TPopupBrushBox : public TStylePopupBox<TBrushStyle> {
  DECLARE_CLASS(TPopupBrushBox, TStylePopupBox<TBrushStyle>)
  explicit TPopupBrushBox(TComponent* AOwner);
  ~TPopupBrushBox() override;
  String ItemValueText(Integer Index) override;
  String ItemCaption(Integer Index) override;

protected:
  void FillItems() override;
  String LongestName() override { return "Horizontal"; }
  void DrawSwatch(TCanvas* Canvas, Integer Index, const TRect& Swatch) override;

private:
  TBrush* FBrush;
};

class TPopupPenBox : public TStylePopupBox<TPenStyle> {
  DECLARE_CLASS(TPopupPenBox, TStylePopupBox<TPenStyle>)
  explicit TPopupPenBox(TComponent* AOwner);
  String ItemValueText(Integer Index) override;
  String ItemCaption(Integer Index) override;

protected:
  void FillItems() override;
  String LongestName() override { return "InsideFrame"; }
  void DrawSwatch(TCanvas* Canvas, Integer Index, const TRect& Swatch) override;
};

// ---------------------------------------------------------------------------
// Graphic edits: inner editors that show their value as a swatch (and a name).

class TGraphicEdit : public TCustomControl {
  DECLARE_CLASS(TGraphicEdit, TCustomControl)
  explicit TGraphicEdit(TComponent* AOwner);
  void Dispatch(TMessage& Message) override;

  // Draws the value with the client rectangle moved to (X, Y).
  virtual void DrawValue(TCanvas* Canvas, Integer X, Integer Y) = 0;
  virtual void SetValueText(const String& Value);
  virtual String GetValueText() { return FValueText; }

protected:
  void Paint() override { DrawValue(Canvas(), 0, 0); }
  // The owner edit shows a focus rectangle round us now.
  bool ShowsFocus();
  // The caption colour: the font's, or the shadow colour while disabled.
  TColor CaptionColor();
  String FValueText;
};

class TColorEdit : public TGraphicEdit {
  DECLARE_CLASS(TColorEdit, TGraphicEdit)
  explicit TColorEdit(TComponent* AOwner) : TGraphicEdit(AOwner) { FValueText = "clBlack"; }
  // A text that names no colour raises the platform's conversion error.
  void SetValueText(const String& Value) override;
  void DrawValue(TCanvas* Canvas, Integer X, Integer Y) override;
};

class TPenStyleEdit : public TGraphicEdit {
  DECLARE_CLASS(TPenStyleEdit, TGraphicEdit)
  explicit TPenStyleEdit(TComponent* AOwner) : TGraphicEdit(AOwner) { FValueText = "psSolid"; }
  void DrawValue(TCanvas* Canvas, Integer X, Integer Y) override;
};

class TBrushStyleEdit : public TGraphicEdit {
  DECLARE_CLASS(TBrushStyleEdit, TGraphicEdit)
  explicit TBrushStyleEdit(TComponent* AOwner);
  ~TBrushStyleEdit() override;
  void DrawValue(TCanvas* Canvas, Integer X, Integer Y) override;

private:
  TBrush* FBrush;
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
