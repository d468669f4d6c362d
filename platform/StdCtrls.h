// The class library's standard controls: labels, edits, memos, buttons,
// check boxes, radio buttons, group boxes, list boxes, combo boxes and
// scroll bars. The windowed ones sub-class the window system's standard
// classes (platform/WinControls.h) and turn their notifications into events.
#pragma once

#include "platform/Controls.h"
#include "platform/WinControls.h"

// Standard Windows controls are wrapped as classes whose properties are getter and setter pairs
// over F fields; a getter that is not const has no such plain field read and is defined out of
// line. Window messages enter through the Dispatch overrides, and virtual methods such as Change,
// Scroll and DrawItem stand beside the public events of similar names. CreateParams, CreateWnd and
// DestroyWnd bracket a window's life, so state that must outlast a window is held in fields. The
// list box and the combo box share TWinItemStrings for their items. Behaviour sits in the TCustom
// classes where there is one, and the matching plain class adds just a constructor.
VELTRANE_ENUM(TEditCharCase, ecNormal, ecUpperCase, ecLowerCase);
VELTRANE_ENUM(TScrollStyle, ssNone, ssHorizontal, ssVertical, ssBoth);
VELTRANE_ENUM(TTextLayout, tlTop, tlCenter, tlBottom);
// cbGrayed is a third state and not a kind of checked: Checked() is false for it.
VELTRANE_ENUM(TCheckBoxState, cbUnchecked, cbChecked, cbGrayed);
// Owner drawing with fixed height uses one height for the whole list, while the variable style has
// a height for each item.
VELTRANE_ENUM(TListBoxStyle, lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable);
VELTRANE_ENUM(TComboBoxStyle, csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable);

// The order matches the window system's SB_ codes from SB_LINEUP to SB_ENDSCROLL. Counted from
// zero, scTrack is 5, as SB_THUMBTRACK is, so a reordering would break a conversion by value.
VELTRANE_ENUM(TScrollCode, scLineUp, scLineDown, scPageUp, scPageDown, scPosition, scTrack, scTop, scBottom,
              scEndScroll);

using TDrawItemEvent = TMethodEvent<void(TWinControl* control, Integer index, TRect rect, TOwnerDrawState state)>;
using TMeasureItemEvent = TMethodEvent<void(TWinControl* control, Integer index, Integer& height)>;
using TScrollEvent = TMethodEvent<void(TObject* sender, TScrollCode scrollCode, Integer& scrollPos)>;

// ---- Label ----
class TCustomLabel : public TGraphicControl {
  DECLARE_CLASS(TCustomLabel, TGraphicControl)
  explicit TCustomLabel(TComponent* owner);
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment v);
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool v);
  TWinControl* FocusControl() const { return FFocusControl; }
  void SetFocusControl(TWinControl* v);
  // When on, an ampersand marks the next letter as the accelerator: "&Name" shows as Name with the
  // N underlined.
  bool ShowAccelChar() const { return FShowAccelChar; }
  void SetShowAccelChar(bool v);
  TTextLayout Layout() const { return FLayout; }
  void SetLayout(TTextLayout v);
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool v);
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool v);
  void Dispatch(TMessage& m) override;

protected:
  void Paint() override;
  // Runs when reading from the form description has ended. A size worked out earlier could rest on
  // properties that were not read yet.
  void Loaded() override;
  // Tells of components that come and go. This matters here because FFocusControl is a bare
  // pointer to a control with a lifetime of its own.
  void Notification(TComponent* c, TOperation op) override;
  void AdjustBounds();
  // The rectangle is both input and output: DrawText with DT_CALCRECT among its flags paints
  // nothing and writes the measured size back. A caller that still needs the original rectangle
  // must keep a copy.
  void DoDrawText(TRect& r, UINT flags);

private:
  TAlignment FAlignment = taLeftJustify;
  bool FAutoSize = true;
  TWinControl* FFocusControl = nullptr;
  bool FShowAccelChar = true;
  TTextLayout FLayout = tlTop;
  bool FTransparent = false;
  bool FWordWrap = false;
};

class TLabel : public TCustomLabel {
  DECLARE_CLASS(TLabel, TCustomLabel)
  explicit TLabel(TComponent* owner) : TCustomLabel(owner) {}
};

// ---- Edit ----
class TCustomEdit : public TWinControl {
  DECLARE_CLASS(TCustomEdit, TWinControl)
  explicit TCustomEdit(TComponent* owner);
  void Dispatch(TMessage& m) override;

  bool AutoSelect() const { return FAutoSelect; }
  void SetAutoSelect(bool v) { FAutoSelect = v; }
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool v);
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle v);
  TEditCharCase CharCase() const { return FCharCase; }
  void SetCharCase(TEditCharCase v);
  // The window style has the opposite sense: ES_NOHIDESEL is wanted when this is false.
  bool HideSelection() const { return FHideSelection; }
  void SetHideSelection(bool v);
  Integer MaxLength() const { return FMaxLength; }
  void SetMaxLength(Integer v);
  // Not const, unlike the cached getters around it: an edit window keeps its own modified flag,
  // which changes as the user types, so FModified alone can be out of date.
  bool Modified();
  void SetModified(bool v);
  bool OEMConvert() const { return FOEMConvert; }
  void SetOEMConvert(bool v);
  char PasswordChar() const { return FPasswordChar; }
  void SetPasswordChar(char v);
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool v);
  // This class has no field for the selection. The edit window speaks of start and end, the
  // properties of start and length: a start of 2 and an end of 5 make a length of 3.
  Integer SelStart();
  void SetSelStart(Integer v);
  Integer SelLength();
  void SetSelLength(Integer v);
  String SelText();
  void SetSelText(const String& v);
  bool CanUndo();

  void Clear() { SetText(""); }
  // WM_CLEAR deletes the selected text and leaves the clipboard alone, while WM_CUT also copies
  // the text there. Clear() differs from both, as it empties the whole text.
  void ClearSelection() { Perform(WM_CLEAR, 0, 0); }
  void CopyToClipboard() { Perform(WM_COPY, 0, 0); }
  void CutToClipboard() { Perform(WM_CUT, 0, 0); }
  void PasteFromClipboard() { Perform(WM_PASTE, 0, 0); }
  // A standard edit window remembers one step, so a second Undo brings back what the first one
  // took away.
  void Undo() { Perform(WM_UNDO, 0, 0); }
  void ClearUndo() { Perform(EM_EMPTYUNDOBUFFER, 0, 0); }
  void SelectAll();

  TNotifyEvent OnChange;

protected:
  // Style bits have to be set here, before the window is made. Settings sent as messages must wait
  // for CreateWnd, when there is a handle, and DestroyWnd is the last chance to read anything back
  // from the window.
  void CreateParams(TCreateParams& p) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  virtual void Change();
  void AdjustHeight();

  bool FAutoSelect = true;
  bool FAutoSize = true;
  TBorderStyle FBorderStyle = bsSingle;
  TEditCharCase FCharCase = ecNormal;
  bool FHideSelection = true;
  // Zero stands for no limit set through this property.
  Integer FMaxLength = 0;
  bool FModified = false;
  bool FOEMConvert = false;
  // Zero shows the text as it is; another character is displayed in place of each one typed.
  char FPasswordChar = 0;
  bool FReadOnly = false;
  bool FCreating = false;
};

class TEdit : public TCustomEdit {
  DECLARE_CLASS(TEdit, TCustomEdit)
  explicit TEdit(TComponent* owner) : TCustomEdit(owner) {}
};

// ---- Memo ----
class TCustomMemo : public TCustomEdit {
  DECLARE_CLASS(TCustomMemo, TCustomEdit)
  explicit TCustomMemo(TComponent* owner);
  ~TCustomMemo() override;
  void Dispatch(TMessage& m) override;

  // Hands out the memo's own list, not a copy, so a caller must not free it or keep it beyond the
  // memo's life.
  TStrings* Lines() const { return FLines; }
  void SetLines(TStrings* v);
  TScrollStyle ScrollBars() const { return FScrollBars; }
  void SetScrollBars(TScrollStyle v);
  // A multi-line edit window wraps just when it has neither ES_AUTOHSCROLL nor WS_HSCROLL, so
  // wrapping and a horizontal scroll bar exclude each other.
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool v);
  bool WantReturns() const { return FWantReturns; }
  // Stores the flag without a call to the window, so a change counts from the next time the flag
  // is read.
  void SetWantReturns(bool v) { FWantReturns = v; }
  bool WantTabs() const { return FWantTabs; }
  void SetWantTabs(bool v) { FWantTabs = v; }
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment v);

protected:
  void CreateParams(TCreateParams& p) override;
  // The key is passed by reference so that it can be swallowed by setting it to zero.
  void KeyPress(char& key) override;

private:
  TStrings* FLines = nullptr;
  TScrollStyle FScrollBars = ssNone;
  bool FWordWrap = true;
  bool FWantReturns = true;
  bool FWantTabs = false;
  TAlignment FAlignment = taLeftJustify;
};

class TMemo : public TCustomMemo {
  DECLARE_CLASS(TMemo, TCustomMemo)
  explicit TMemo(TComponent* owner) : TCustomMemo(owner) {}
};

// ---- Buttons ----
class TButtonControl : public TWinControl {
  DECLARE_CLASS(TButtonControl, TWinControl)
  explicit TButtonControl(TComponent* owner);
};

class TButton : public TButtonControl {
  DECLARE_CLASS(TButton, TButtonControl)
  explicit TButton(TComponent* owner);
  void Dispatch(TMessage& m) override;
  void Click() override;
  bool Default() const { return FDefault; }
  void SetDefault(bool v);
  bool Cancel() const { return FCancel; }
  // Storing is enough, because Cancel has no look of its own. Default shows as a heavier frame,
  // which is why it has an out-of-line setter and UpdateDefaultStyle.
  void SetCancel(bool v) { FCancel = v; }
  TModalResult ModalResult() const { return FModalResult; }
  void SetModalResult(TModalResult v) { FModalResult = v; }

protected:
  void CreateParams(TCreateParams& p) override;
  // Enter clicks the focused button, else the default one.
  bool IsActive();
  void UpdateDefaultStyle();

private:
  bool FDefault = false;
  bool FCancel = false;
  // mrNone means that the button has no modal result to give.
  TModalResult FModalResult = mrNone;
};

class TCustomCheckBox : public TButtonControl {
  DECLARE_CLASS(TCustomCheckBox, TButtonControl)
  explicit TCustomCheckBox(TComponent* owner);
  void Dispatch(TMessage& m) override;
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment v);
  bool AllowGrayed() const { return FAllowGrayed; }
  // Turning this off leaves FState alone, so a box that is cbGrayed stays so until its state is
  // next set.
  void SetAllowGrayed(bool v) { FAllowGrayed = v; }
  TCheckBoxState State() const { return FState; }
  void SetState(TCheckBoxState v);
  bool Checked() const { return FState == cbChecked; }
  // Two values cannot carry three states: for a grayed box Checked() gives false, and passing that
  // back here makes it cbUnchecked. Use State and SetState to save and restore a box.
  void SetChecked(bool v) { SetState(v ? cbChecked : cbUnchecked); }

protected:
  void CreateParams(TCreateParams& p) override;
  // The check mark is not a creation style but is set by a message, so a new window has to be
  // given the state held in FState.
  void CreateWnd() override;
  virtual void Toggle();

private:
  TAlignment FAlignment = taRightJustify;
  bool FAllowGrayed = false;
  TCheckBoxState FState = cbUnchecked;
};

class TCheckBox : public TCustomCheckBox {
  DECLARE_CLASS(TCheckBox, TCustomCheckBox)
  explicit TCheckBox(TComponent* owner) : TCustomCheckBox(owner) {}
};

class TRadioButton : public TButtonControl {
  DECLARE_CLASS(TRadioButton, TButtonControl)
  explicit TRadioButton(TComponent* owner);
  void Dispatch(TMessage& m) override;
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment v);
  bool Checked() const { return FChecked; }
  // Checking one clears the other radio buttons of the same parent.
  void SetChecked(bool v);

protected:
  void CreateParams(TCreateParams& p) override;
  void CreateWnd() override;

private:
  TAlignment FAlignment = taRightJustify;
  bool FChecked = false;
};

// A frame with a caption that holds other controls.
class TCustomGroupBox : public TCustomControl {
  DECLARE_CLASS(TCustomGroupBox, TCustomControl)
  explicit TCustomGroupBox(TComponent* owner);
  // Changes the rectangle in place, so that aligned child controls can keep clear of the frame and
  // the caption.
  void AdjustClientRect(TRect& rect) override;
  void Dispatch(TMessage& m) override;

protected:
  void Paint() override;
};

class TGroupBox : public TCustomGroupBox {
  DECLARE_CLASS(TGroupBox, TCustomGroupBox)
  explicit TGroupBox(TComponent* owner) : TCustomGroupBox(owner) {}
};

// ---- Lists ----
class TCustomListBox;
class TCustomComboBox;

// Items kept in the control's window while it has one, else in a list of their own.
class TWinItemStrings : public TStrings {
  DECLARE_CLASS(TWinItemStrings, TStrings)
  TWinItemStrings() = default;
  ~TWinItemStrings() override;
  void Clear() override;
  void Delete(Integer index) override;
  void Insert(Integer index, const String& s) override;
  // The result is the place the item got, which in a sorted window need not be the last: adding
  // "b" to "a" and "c" gives 1. Insert messages do not sort, so mixing the two can leave a sorted
  // list out of order.
  Integer Add(const String& s) override;
  Integer IndexOf(const String& s) override;

protected:
  // The two boxes need this access because FControl and FCombo have no setters and the moves
  // between window and saved list are protected.
  friend class TCustomListBox;
  friend class TCustomComboBox;
  String Get(Integer index) const override;
  Integer GetCount() const override;
  TObject* GetObject(Integer index) const override;
  void PutObject(Integer index, TObject* obj) override;
  // List and combo windows have no message that replaces a string. Replacing takes a delete and an
  // insert, so the item's object and the selection need thought when this is changed.
  void Put(Integer index, const String& s) override;
  // An update (BeginUpdate ... EndUpdate) holds the window's redrawing.
  void SetUpdateState(bool updating) override;
  // Into the new window, out of the old one.
  void ToWindow();
  // Must run while the old window still exists, because its items vanish with it.
  void FromWindow();
  // Ask afresh for each operation and do not keep the answer, as the window can be destroyed and
  // made again between two calls.
  bool Live() const;

  TWinControl* FControl = nullptr;
  // List boxes and combo boxes use different message numbers for the same operation (LB_ADDSTRING
  // and CB_ADDSTRING, for example), so this must match the kind of FControl.
  bool FCombo = false;
  TStringList* FSaved = nullptr;
};

class TCustomListBox : public TWinControl {
  DECLARE_CLASS(TCustomListBox, TWinControl)
  explicit TCustomListBox(TComponent* owner);
  ~TCustomListBox() override;
  void Dispatch(TMessage& m) override;
  void WndProc(TMessage& m) override;

  TStrings* Items() const { return FItems; }
  // Copies the contents into the existing list. FItems stays the same object, so pointers from
  // Items() remain good, and the caller keeps ownership of v.
  void SetItems(TStrings* v) { FItems->Assign(v); }
  TCanvas* Canvas() const { return FCanvas; }
  TListBoxStyle Style() const { return FStyle; }
  void SetStyle(TListBoxStyle v);
  Integer ItemHeight();
  void SetItemHeight(Integer v);
  // An index of -1 means that no item is selected.
  Integer ItemIndex();
  void SetItemIndex(Integer v);
  bool MultiSelect() const { return FMultiSelect; }
  void SetMultiSelect(bool v);
  // Has a meaning just together with MultiSelect; with the defaults, true here and false there,
  // the list is single-selection.
  bool ExtendedSelect() const { return FExtendedSelect; }
  void SetExtendedSelect(bool v);
  bool Selected(Integer index);
  void SetSelected(Integer index, bool v);
  Integer SelCount();
  bool Sorted() const { return FSorted; }
  void SetSorted(bool v);
  Integer TopIndex();
  void SetTopIndex(Integer v);
  // When on, the window trims its height to whole items: with items of 16, a client height of 100
  // becomes 96, or six items. The window style, LBS_NOINTEGRALHEIGHT, has the opposite sense.
  bool IntegralHeight() const { return FIntegralHeight; }
  void SetIntegralHeight(bool v);
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle v);
  // The item at a client point; -1 when existing is asked for and none is there.
  Integer ItemAtPos(TPoint pos, bool existing);
  TRect ItemRect(Integer index);
  void Clear() { FItems->Clear(); }

  TDrawItemEvent OnDrawItem;
  TMeasureItemEvent OnMeasureItem;

protected:
  void CreateParams(TCreateParams& p) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  virtual void DrawItem(Integer index, TRect rect, TOwnerDrawState state);
  // The height goes in and out by reference. The window system asks once for a fixed-height list,
  // while the window is being created, and once per item for a variable one, so it can be called
  // before CreateWnd has finished.
  virtual void MeasureItem(Integer index, Integer& height);

  TWinItemStrings* FItems = nullptr;
  TCanvas* FCanvas = nullptr;
  TListBoxStyle FStyle = lbStandard;
  Integer FItemHeight = 16;
  // Selection and scroll position belong to the window and are lost with it; these two fields can
  // carry them over to the next one. The starting values stand for no selection and the first item
  // at the top.
  Integer FSavedIndex = -1;
  Integer FSavedTop = 0;
  bool FMultiSelect = false;
  bool FExtendedSelect = true;
  bool FSorted = false;
  bool FIntegralHeight = false;
  TBorderStyle FBorderStyle = bsSingle;
};

class TListBox : public TCustomListBox {
  DECLARE_CLASS(TListBox, TCustomListBox)
  explicit TListBox(TComponent* owner) : TCustomListBox(owner) {}
};

class TCustomComboBox : public TWinControl {
  DECLARE_CLASS(TCustomComboBox, TWinControl)
  explicit TCustomComboBox(TComponent* owner);
  ~TCustomComboBox() override;
  void Dispatch(TMessage& m) override;

  TStrings* Items() const { return FItems; }
  void SetItems(TStrings* v) { FItems->Assign(v); }
  TCanvas* Canvas() const { return FCanvas; }
  // csDropDownList has no edit part, so settings for typed text such as MaxLength have nothing to
  // act on there.
  TComboBoxStyle Style() const { return FStyle; }
  void SetStyle(TComboBoxStyle v);
  Integer ItemIndex();
  void SetItemIndex(Integer v);
  Integer ItemHeight();
  void SetItemHeight(Integer v);
  Integer DropDownCount() const { return FDropDownCount; }
  void SetDropDownCount(Integer v);
  bool Sorted() const { return FSorted; }
  void SetSorted(bool v);
  Integer MaxLength() const { return FMaxLength; }
  void SetMaxLength(Integer v);
  TEditCharCase CharCase() const { return FCharCase; }
  void SetCharCase(TEditCharCase v);
  // There is no field for this, since the user can open and close the list at will.
  bool DroppedDown();
  void SetDroppedDown(bool v);
  // The text is not part of the item list, so it is emptied as a step of its own.
  void Clear() { FItems->Clear(); SetText(""); }
  void SelectAll();

  TNotifyEvent OnChange;
  TNotifyEvent OnDropDown;
  // Unlike OnChange and OnDropDown, this event has no virtual method declared beside it, so a
  // descendant has no such method to override.
  TNotifyEvent OnCloseUp;
  TDrawItemEvent OnDrawItem;
  TMeasureItemEvent OnMeasureItem;

protected:
  void CreateParams(TCreateParams& p) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  virtual void Change();
  virtual void DropDown();
  virtual void DrawItem(Integer index, TRect rect, TOwnerDrawState state);
  virtual void MeasureItem(Integer index, Integer& height);

  TWinItemStrings* FItems = nullptr;
  TCanvas* FCanvas = nullptr;
  TComboBoxStyle FStyle = csDropDown;
  Integer FSavedIndex = -1;
  Integer FItemHeight = 16;
  // Counts rows, not pixels: with the default item height of 16, eight rows take 128 pixels,
  // borders aside.
  Integer FDropDownCount = 8;
  bool FSorted = false;
  Integer FMaxLength = 0;
  TEditCharCase FCharCase = ecNormal;
};

class TComboBox : public TCustomComboBox {
  DECLARE_CLASS(TComboBox, TCustomComboBox)
  explicit TComboBox(TComponent* owner) : TCustomComboBox(owner) {}
};

// ---- Scroll bar ----
// The window's own standard scroll bar fills it: the bar's height (or width) is the control's.
class TScrollBar : public TWinControl {
  DECLARE_CLASS(TScrollBar, TWinControl)
  explicit TScrollBar(TComponent* owner);
  void Dispatch(TMessage& m) override;
  TScrollBarKind Kind() const { return FKind; }
  void SetKind(TScrollBarKind v);
  Integer Min() const { return FMin; }
  void SetMin(Integer v) { SetParams(FPosition, v, FMax); }
  Integer Max() const { return FMax; }
  // Each of these setters passes the other two values along unchanged, so order matters when a
  // range moves. From 0..100 to 200..300, SetMin(200) first would be refused, as 200 is above 100;
  // SetMax(300) and then SetMin(200) works and lifts a position of 0 to 200. One SetParams call
  // avoids the question.
  void SetMax(Integer v) { SetParams(FPosition, FMin, v); }
  Integer Position() const { return FPosition; }
  // A value outside the range is not refused but held at the nearer end: with 0..100, 150 becomes
  // 100.
  void SetPosition(Integer v) { SetParams(v, FMin, FMax); }
  Integer PageSize() const { return FPageSize; }
  void SetPageSize(Integer v);
  Integer SmallChange() const { return FSmallChange; }
  void SetSmallChange(Integer v) { FSmallChange = v; }
  Integer LargeChange() const { return FLargeChange; }
  void SetLargeChange(Integer v) { FLargeChange = v; }
  // Min above Max is refused; the position is held inside the range.
  void SetParams(Integer position, Integer min, Integer max);

  TNotifyEvent OnChange;
  TScrollEvent OnScroll;

protected:
  void CreateParams(TCreateParams& p) override;
  void CreateWnd() override;
  virtual void Change();
  // The position is passed by reference, as in OnScroll, so an override or a handler can change
  // it.
  virtual void Scroll(TScrollCode code, Integer& pos);
  void KeyDown(Word& key, TShiftState shift) override;
  // A standard scroll bar does not keep its thumb where the user drops it; the program has to set
  // the new position, or the thumb jumps back.
  void UpdateBar();

private:
  TScrollBarKind FKind = sbHorizontal;
  // A page size of zero gives a plain thumb. With a page size, a standard bar lets the user reach
  // no further than maximum - page + 1: for 0..100 and a page of 11 that is 90.
  Integer FMin = 0, FMax = 100, FPosition = 0, FPageSize = 0;
  Integer FSmallChange = 1, FLargeChange = 1;
};

// Makes the form descriptions know these classes.
void RegisterStdCtrlsClasses();
