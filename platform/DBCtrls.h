// The class library's data-aware controls: edits, labels, memos, check boxes
// and combo boxes bound to one field of the current record, the lookup list
// and combo box that pick a key from another dataset, and the navigator.
//
// Every control reaches its dataset only through a TDataSource and its own
// data link: a single-field control writes its value to the field when the
// link asks for it (UpdateData: the record is posted, the control is left or
// Enter is pressed) and shows the field again whenever the record changes.
#pragma once

#include <vector>

#include "platform/Buttons.h"
#include "platform/DB.h"
#include "platform/ExtCtrls.h"
#include "platform/Mask.h"
#include "platform/StdCtrls.h"

// ---------------------------------------------------------------------------
// What every control bound to one field shares: its field data link, made
// with the control and freed with it, which lets go of its data source when
// that goes. The control's own methods answer the link's events.
template <class Base>
class TFieldControl : public Base {
public:
  explicit TFieldControl(TComponent* owner);
  ~TFieldControl() override;

  TDataSource* DataSource() const { return FDataLink->DataSource(); }
  void SetDataSource(TDataSource* value);
  const String& DataField() const { return FDataLink->FieldName(); }
  void SetDataField(const String& value) { FDataLink->SetFieldName(value); }
  TField* Field() const { return FDataLink->Field(); }
  TFieldDataLink* DataLink() const { return FDataLink; }

protected:
  void Notification(TComponent* c, TOperation op) override;
  TFieldDataLink* FDataLink;
};
extern template class TFieldControl<TCustomMaskEdit>;
extern template class TFieldControl<TCustomLabel>;
extern template class TFieldControl<TCustomMemo>;
extern template class TFieldControl<TCustomCheckBox>;
extern template class TFieldControl<TCustomComboBox>;

// A field control over an edit window (the edit and the memo): the window
// refuses typing only when the field cannot take it, deleting asks for edit
// state first, and only a change made while the record is edited counts as
// the user's value. The control shows the field in DataChange and writes it
// in UpdateData.
template <class Base>
class TFieldEdit : public TFieldControl<Base> {
public:
  explicit TFieldEdit(TComponent* owner);
  // Cutting, pasting, clearing and undoing ask for edit state first; the
  // control's data link is the answer to CM_GETDATALINK.
  void Dispatch(TMessage& m) override;
  // Read-only for the user; the dataset is never put into edit state from here.
  bool ReadOnly() const { return this->FDataLink->ReadOnly(); }
  void SetReadOnly(bool value);

protected:
  void Change() override;
  void KeyDown(Word& key, TShiftState shift) override;
  void Loaded() override;
  virtual void DataChange(TObject* sender) = 0;
  virtual void UpdateData(TObject* sender) = 0;
  void EditingChange(TObject* sender);
  bool FLoading = false;  // the field's text is being put into the window
};
extern template class TFieldEdit<TCustomMaskEdit>;
extern template class TFieldEdit<TCustomMemo>;

// ---------------------------------------------------------------------------
// An edit showing one field; typing puts the dataset into edit state, Esc
// takes the field's value back, Enter writes it.
class TDBEdit : public TFieldEdit<TCustomMaskEdit> {
  DECLARE_CLASS(TDBEdit, TFieldEdit<TCustomMaskEdit>)
  explicit TDBEdit(TComponent* owner);
  void Dispatch(TMessage& m) override;

protected:
  void KeyPress(char& key) override;

private:
  void DataChange(TObject* sender) override;
  void UpdateData(TObject* sender) override;
  void PaintCopy(HDC dc);
  bool FFocused = false;
};

// ---------------------------------------------------------------------------
// A label showing the field's display text.
class TDBText : public TFieldControl<TCustomLabel> {
  DECLARE_CLASS(TDBText, TFieldControl<TCustomLabel>)
  explicit TDBText(TComponent* owner);

protected:
  // The field's text of the record being painted; the caption without a field.
  String GetTextValue() override;

private:
  void DataChange(TObject* sender);
};

// ---------------------------------------------------------------------------
// A memo editing a text or memo field.
class TDBMemo : public TFieldEdit<TCustomMemo> {
  DECLARE_CLASS(TDBMemo, TFieldEdit<TCustomMemo>)
  explicit TDBMemo(TComponent* owner);
  void Dispatch(TMessage& m) override;

protected:
  void KeyPress(char& key) override;

private:
  void DataChange(TObject* sender) override;
  void UpdateData(TObject* sender) override;
};

// ---------------------------------------------------------------------------
// A check box over a field: checked when the field's text is one of
// ValueChecked's ";"-separated words (case-insensitive), unchecked for one of
// ValueUnchecked's, grayed otherwise. Boolean fields are read as booleans.
class TDBCheckBox : public TFieldControl<TCustomCheckBox> {
  DECLARE_CLASS(TDBCheckBox, TFieldControl<TCustomCheckBox>)
  explicit TDBCheckBox(TComponent* owner);
  void Dispatch(TMessage& m) override;

  bool ReadOnly() const { return FDataLink->ReadOnly(); }
  void SetReadOnly(bool value) { FDataLink->SetReadOnly(value); }
  const String& ValueChecked() const { return FValueCheck; }
  void SetValueChecked(const String& value);
  const String& ValueUnchecked() const { return FValueUncheck; }
  void SetValueUnchecked(const String& value);

protected:
  void Toggle() override;
  void KeyPress(char& key) override;

private:
  TCheckBoxState FieldState();
  void DataChange(TObject* sender);
  void UpdateData(TObject* sender);
  String FValueCheck = "True";
  String FValueUncheck = "False";
};

// ---------------------------------------------------------------------------
// A combo box whose text is the field's text; choosing an item writes it.
class TDBComboBox : public TFieldControl<TCustomComboBox> {
  DECLARE_CLASS(TDBComboBox, TFieldControl<TCustomComboBox>)
  explicit TDBComboBox(TComponent* owner);
  void Dispatch(TMessage& m) override;

  bool ReadOnly() const { return FDataLink->ReadOnly(); }
  void SetReadOnly(bool value) { FDataLink->SetReadOnly(value); }

protected:
  void Change() override;
  void KeyDown(Word& key, TShiftState shift) override;
  void KeyPress(char& key) override;

private:
  void DataChange(TObject* sender);
  void EditingChange(TObject* sender);
  void UpdateData(TObject* sender);
  void SetComboText(const String& value);
  bool FLoading = false;
};

// ---------------------------------------------------------------------------
// Lookup controls: the list dataset (ListSource) offers rows; KeyField names
// the key written, ListField the ";"-separated fields shown. With DataField
// and DataSource set the key is the field's value, and choosing a row writes
// the row's key into the field. A lookup field as DataField supplies list
// dataset, key and list field by itself.
class TDBLookupControl;

class TLookupListLink : public TDataLink {
  DECLARE_CLASS(TLookupListLink, TDataLink)
  explicit TLookupListLink(TDBLookupControl* control = nullptr) : FControl(control) {}

protected:
  void ActiveChanged() override;
  void DataSetChanged() override;
  void LayoutChanged() override;

private:
  TDBLookupControl* FControl;
};

class TDBLookupControl : public TCustomControl {
  DECLARE_CLASS(TDBLookupControl, TCustomControl)
  explicit TDBLookupControl(TComponent* owner);
  ~TDBLookupControl() override;
  void Dispatch(TMessage& m) override;

  TDataSource* DataSource() const { return FDataLink->DataSource(); }
  void SetDataSource(TDataSource* value);
  const String& DataField() const { return FDataLink->FieldName(); }
  void SetDataField(const String& value) { FDataLink->SetFieldName(value); }
  TField* Field() const { return FDataLink->Field(); }
  TDataSource* ListSource() const { return FListLink->DataSource(); }
  void SetListSource(TDataSource* value);
  const String& KeyField() const { return FKeyFieldName; }
  void SetKeyField(const String& value);
  const String& ListField() const { return FListFieldNames; }
  void SetListField(const String& value);
  Integer ListFieldIndex() const { return FListFieldIndex; }
  void SetListFieldIndex(Integer value) { FListFieldIndex = value; }
  Variant KeyValue() const { return FKeyValue; }
  void SetKeyValue(const Variant& value);
  bool ReadOnly() const { return FDataLink->ReadOnly(); }
  void SetReadOnly(bool value) { FDataLink->SetReadOnly(value); }
  // The list field's text of the chosen row.
  const String& Text() const { return FText; }
  bool ListActive() const { return FListActive; }
  TField* KeyFieldObject() const { return FKeyField; }
  TField* ListFieldObject() const { return FListField; }
  TFieldDataLink* DataLink() const { return FDataLink; }
  TDataLink* ListLink() const { return FListLink; }

protected:
  friend class TLookupListLink;
  friend struct TDBLookupControlAccess;
  virtual void ListLinkActiveChanged();
  virtual void ListLinkDataChanged() {}
  virtual void KeyValueChanged() {}
  virtual void DataLinkRecordChanged();
  // Chooses the row with this key: writes the field or, without one, keeps it.
  void SelectKeyValue(const Variant& value);
  // Finds the row of the key in the list dataset and moves there.
  bool LocateKey();
  bool CanModify() const;
  // The field written: the data field, or the key field of a lookup field.
  TField* MasterField() const { return FMasterField; }
  bool LookupMode() const { return FLookupMode; }
  void Notification(TComponent* c, TOperation op) override;
  void Loaded() override;
  void DataChange(TObject* sender);
  void CheckNotCircular();
  bool FHasFocus = false;
  TFieldDataLink* FDataLink;
  TLookupListLink* FListLink;
  TDataSource* FLookupSource = nullptr;  // over a lookup field's dataset
  String FKeyFieldName;
  String FListFieldNames;
  Integer FListFieldIndex = 0;
  TField* FKeyField = nullptr;
  TField* FListField = nullptr;
  std::vector<TField*> FListFields;
  TField* FMasterField = nullptr;
  Variant FKeyValue;
  String FText;
  bool FListActive = false;
  bool FLookupMode = false;
};

// A list of the list dataset's rows, the chosen one highlighted.
class TDBLookupListBox : public TDBLookupControl {
  DECLARE_CLASS(TDBLookupListBox, TDBLookupControl)
  explicit TDBLookupListBox(TComponent* owner);
  void Dispatch(TMessage& m) override;

  Integer RowCount() const { return FRowCount; }
  void SetRowCount(Integer value);
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle value);
  // Pixels of one row.
  Integer ItemHeight() const { return FItemHeight; }
  // The row under a client point, -1 outside the rows.
  Integer RowAt(Integer y) const;
  // The list dataset's active row within the visible rows (the highlighted one).
  Integer SelectedRow() const;

protected:
  void CreateParams(TCreateParams& params) override;
  void Paint() override;
  void KeyDown(Word& key, TShiftState shift) override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void ListLinkActiveChanged() override;
  void ListLinkDataChanged() override;
  void KeyValueChanged() override;
  void SelectCurrent();
  void SelectItemAt(int y);
  void UpdateHeight();
  Integer MeasureItemHeight();
  void ChangeScroll();
  Integer FRowCount = 7;
  Integer FItemHeight = 16;
  TBorderStyle FBorderStyle = bsSingle;
  bool FPopup = false;   // a drop-down: follows the mouse, does not write
  bool FTracking = false;
};

// The drop-down list of a lookup combo box: a pop-up window that never takes
// the focus; the combo box passes it keys and takes its choice.
class TPopupDataList : public TDBLookupListBox {
  DECLARE_CLASS(TPopupDataList, TDBLookupListBox)
  explicit TPopupDataList(TComponent* owner);
  void Dispatch(TMessage& m) override;
  // Moves within the list as the combo box's keys ask.
  void ListKey(Word key, TShiftState shift) { KeyDown(key, shift); }

protected:
  void CreateParams(TCreateParams& params) override;
};

class TDBLookupComboBox : public TDBLookupControl {
  DECLARE_CLASS(TDBLookupComboBox, TDBLookupControl)
  explicit TDBLookupComboBox(TComponent* owner);
  ~TDBLookupComboBox() override;
  void Dispatch(TMessage& m) override;

  Integer DropDownRows() const { return FDropDownRows; }
  void SetDropDownRows(Integer value) { FDropDownRows = value; }
  Integer DropDownWidth() const { return FDropDownWidth; }
  void SetDropDownWidth(Integer value) { FDropDownWidth = value; }
  bool ListVisible() const { return FListVisible; }
  TPopupDataList* List() const { return FDataList; }
  virtual void DropDown();
  // Accept: the row chosen in the list becomes the value.
  virtual void CloseUp(bool accept);

  TNotifyEvent OnDropDown;
  TNotifyEvent OnCloseUp;

protected:
  void CreateParams(TCreateParams& params) override;
  void Paint() override;
  void KeyDown(Word& key, TShiftState shift) override;
  void KeyPress(char& key) override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void KeyValueChanged() override;
  void ListLinkDataChanged() override;
  void ListMouseUp(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
  TRect ButtonRect();
  // Typing picks the first row whose list text starts with the typed letters.
  void ProcessSearchKey(char key);

private:
  TPopupDataList* FDataList;
  String FSearchText;
  bool FSearching = false;
  Integer FDropDownRows = 7;
  Integer FDropDownWidth = 0;
  bool FListVisible = false;
};

// ---------------------------------------------------------------------------
// The navigator: a row of buttons that move, insert, delete, edit, post,
// cancel and refresh the data source's dataset.
VELTRANE_ENUM(TNavigateBtn, nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel,
              nbRefresh);
using TButtonSet = TSet<TNavigateBtn>;
using ENavClick = TMethodEvent<void(TObject* sender, TNavigateBtn button)>;

class TDBNavigator;

class TNavButton : public TSpeedButton {
  DECLARE_CLASS(TNavButton, TSpeedButton)
  explicit TNavButton(TComponent* owner) : TSpeedButton(owner) {}
  TNavigateBtn Index() const { return FIndex; }

private:
  friend class TDBNavigator;
  TNavigateBtn FIndex = nbFirst;
};

class TNavDataLink : public TDataLink {
  DECLARE_CLASS(TNavDataLink, TDataLink)
  explicit TNavDataLink(TDBNavigator* navigator = nullptr) : FNavigator(navigator) {}

protected:
  void ActiveChanged() override;
  void DataSetChanged() override;
  void EditingChanged() override;

private:
  TDBNavigator* FNavigator;
};

class TDBNavigator : public TCustomPanel {
  DECLARE_CLASS(TDBNavigator, TCustomPanel)
  explicit TDBNavigator(TComponent* owner);
  ~TDBNavigator() override;
  void Dispatch(TMessage& m) override;

  TDataSource* DataSource() const { return FDataLink->DataSource(); }
  void SetDataSource(TDataSource* value);
  TButtonSet VisibleButtons() const { return FVisibleButtons; }
  void SetVisibleButtons(TButtonSet value);
  bool ConfirmDelete() const { return FConfirmDelete; }
  void SetConfirmDelete(bool value) { FConfirmDelete = value; }
  bool Flat() const { return FFlat; }
  void SetFlat(bool value);
  // Hints of the buttons, one line each in button order; empty lines keep the standard hint.
  TStrings* Hints() const { return FHints; }
  void SetHints(TStrings* value) { FHints->Assign(value); }
  TNavButton* Buttons(TNavigateBtn index) const { return FButtons[size_t(index)]; }
  // Runs a button's action as a click does (BeforeAction, the action, OnClick).
  virtual void BtnClick(TNavigateBtn index);
  // The button's standard hint, "First record" and so on.
  static String DefaultHint(TNavigateBtn index);
  void SetBounds(Integer left, Integer top, Integer width, Integer height) override;
  // The buttons belong to the navigator, not to the form description.
  void GetChildren(const TGetChildProc& proc, TComponent* root) override {}

  ENavClick BeforeAction;
  ENavClick OnClick;

protected:
  friend class TNavDataLink;
  void Loaded() override;
  void Notification(TComponent* c, TOperation op) override;
  void ActiveChanged();
  void DataChanged();
  void EditingChanged();
  void ButtonClick(TObject* sender);
  void HintsChanged(TObject* sender);
  void LayoutButtons();
  void UpdateHints();

private:
  TNavDataLink* FDataLink;
  TNavButton* FButtons[10] = {};
  TStrings* FHints;
  TButtonSet FVisibleButtons;
  bool FConfirmDelete = true;
  bool FFlat = false;
};

// The text of the delete question the navigator asks.
inline constexpr const char* SDeleteRecordQuestion = "Delete record?";

// Makes the data controls known to form descriptions.
void RegisterDBCtrlsClasses();
