// The data-aware in-place editors: the lookup editor and its list.
#pragma once

#include "platform/DB.h"
#include "platform/DBCtrls.h"
#include "platform/Menus.h"
#include "treelist/dxEditor.h"

// ---- Lookup editor ------------------------------------------------------------------

// The drop-down list of a lookup editor.
class TPopupDBLookupListBox : public TPopupDataList {
  DECLARE_CLASS(TPopupDBLookupListBox, TPopupDataList)
  explicit TPopupDBLookupListBox(TComponent* owner) : TPopupDataList(owner) {}

  bool Flat() const { return FFlat; }
  void SetFlat(bool value);

protected:
  void CreateParams(TCreateParams& params) override;

private:
  bool FFlat = false;
};

// Edits a lookup field: typed text is located in the lookup dataset and the
// found row's key is written into the record's key field; the drop-down lists
// the lookup dataset's rows. A lookup over several key fields is shown but
// not edited.
class TdxInplaceLookupEdit : public TdxInplaceDropDownEdit {
  DECLARE_CLASS(TdxInplaceLookupEdit, TdxInplaceDropDownEdit)
  explicit TdxInplaceLookupEdit(TComponent* owner);
  ~TdxInplaceLookupEdit() override;

  TPopupDBLookupListBox* ListBox() const { return FListBox; }
  TDataSource* ListDataSource() const { return FDataSource; }
  bool Searching() const { return FSearching; }
  String SearchText() const { return FSearchText; }

  virtual void SetValue(const Variant& value);
  virtual void DoCloseUp(Variant& value, bool& accept) {}
  virtual TShortCut GetClearKey() { return 0; }
  virtual TField* GetField() { return nullptr; }
  virtual bool GetImmediateDropDown() { return true; }
  virtual Integer GetListWidth() { return 0; }
  virtual Integer GetDropDownRows() { return 7; }
  virtual String GetListFieldName() { return String(); }
  virtual Integer GetListFieldIndex() { return 0; }
  virtual void ClearValue();

  void DropDown() override;
  void CloseUp(bool accept) override;
  void PopupTextChanged(const String& text) override;
  void LoadFromContainer() override;
  void HideEdit() override;

protected:
  void KeyDown(Word& key, TShiftState shift) override;
  void KeyPress(char& key) override;

private:
  void EndSearch();
  // The list lets go of the lookup dataset.
  void Disconnect();
  // The field when it can be edited here: a lookup over one key field.
  TField* EditableField();
  Variant RecordKeyValue(TField* field);
  // The list's key becomes the record's, its row the current one.
  void SelectRecordKey(TField* field);
  void ListMouseUp(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);

  TPopupDBLookupListBox* FListBox = nullptr;
  TDataSource* FDataSource = nullptr;
  bool FSearching = false;
  String FSearchText;
  bool FInKeyPress = false;
};
