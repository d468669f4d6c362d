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

// ---- Blob editor and blob popup -----------------------------------------------------

class TCustomImageList;

VELTRANE_ENUM(TdxBlobKind, bkAuto, bkBlob, bkMemo, bkPict, bkOle);
VELTRANE_ENUM(TdxBlobPaintStyle, bpsDefault, bpsIcon, bpsText);

// The eight blob glyphs (blob, memo, picture, OLE; each empty then filled),
// made on first use; index = glyph kind.
TCustomImageList* BlobImageList();
// 3 for memo fields, 5 for graphic fields, 7 for OLE fields, else 1.
Integer GetBlobFieldKind(TField* field);
// Writes the graphic into the field through a blob stream, without header.
void SaveGraphicToBlobField(TGraphic* graphic, TField* field);
// A picture into a blob field: a bitmap as a field takes one (graphic fields
// behind their 8-byte header), another graphic as it saves itself, and no
// picture clears the field.
void SavePictureToBlobField(TPicture* picture, TField* field);

// Buttons of the popup's bar.
inline constexpr Integer dxbpOK = 0;
inline constexpr Integer dxbpCancel = 1;
inline constexpr Integer dxbpClose = 2;

// The popup of a blob cell: a sizeable memo (kind 0), picture viewer (kind 1)
// or text, with OK / Cancel (or Close) drawn in a bar below the client area.
// One opening saves at most once.
class TCustomdxBlobPopup : public TdxInplacePopupControl {
  DECLARE_CLASS(TCustomdxBlobPopup, TdxInplacePopupControl)
  explicit TCustomdxBlobPopup(TComponent* owner);
  ~TCustomdxBlobPopup() override;

  Integer Kind() const { return FKind; }
  void SetKind(Integer value);
  bool AlwaysSaveText() const { return FAlwaysSaveText; }
  void SetAlwaysSaveText(bool value) { FAlwaysSaveText = value; }
  String SavedText() const { return FSavedText; }
  void SetSavedText(const String& value) { FSavedText = value; }
  bool Cancelled() const { return FCancelled; }
  void SetCancelled(bool value) { FCancelled = value; }
  bool Flat() const { return FFlat; }
  void SetFlat(bool value);
  // OK 0, Cancel 1, Close 2.
  bool HasButton(Integer index) const { return (FButtons >> index) & 1; }
  void SetButtons(bool ok, bool cancel, bool close);
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool value);
  Integer MemoMaxLength() const { return FMemoMaxLength; }
  void SetMemoMaxLength(Integer value);
  Integer MemoScrollBars() const { return FMemoScrollBars; }
  void SetMemoScrollBars(Integer value);
  bool MemoWantTabs() const { return FMemoWantTabs; }
  void SetMemoWantTabs(bool value) { FMemoWantTabs = value; }
  bool MemoWordWrap() const { return FMemoWordWrap; }
  void SetMemoWordWrap(bool value);
  bool SizeablePopup() const { return FSizeablePopup; }
  void SetSizeablePopup(bool value) { FSizeablePopup = value; }
  bool PictureAutoSize() const { return FPictureAutoSize; }
  void SetPictureAutoSize(bool value) { FPictureAutoSize = value; }
  TGraphicClass GraphicClass() const { return FGraphicClass; }
  void SetGraphicClass(TGraphicClass value) { FGraphicClass = value; }
  TPicture* Picture();
  bool Modified();
  void SetModified(bool value);

  // The bar's metrics from the font: its height, the minimum size and each
  // button's rectangle in window coordinates (empty when not shown).
  Integer ButtonBarHeight() const { return FButtonBarHeight; }
  void CalcMetrics();
  TPoint MinSize() const { return FMinSize; }
  TRect ButtonRect(Integer index);
  Integer ButtonAt(TPoint windowPoint);

  // Sizes and places the popup for an editor whose bottom-left is p (screen).
  void PlaceFor(TPoint p, Integer editorHeight, Integer width, Integer height);
  void CloseUp(Integer button);
  void HidePopup() override;
  void Save();

  // Picture scrolling (without PictureAutoSize).
  TPoint ScrollPos() const { return FScrollPos; }
  void SetScrollPos(Integer x, Integer y);
  static Integer ThumbTarget(Integer position, Integer pictureSize, Integer clientSize);

  // Picture commands.
  void CopyPicture();
  void CutPicture();
  void PastePicture();
  void DeletePicture();
  // Through the picture dialogs; the popup shows again afterwards.
  void SavePictureToFile();
  void LoadPictureFromFile();

  TNotifyEvent OnSave;
  TNotifyEvent OnClosing;
  TNotifyEvent OnModified;

  void WndProc(TMessage& message) override;
  void Dispatch(TMessage& message) override;

protected:
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  void PaintWindow(HDC dc) override;
  void Paint() override;

private:
  void PaintBar(HDC dc);
  void PaintButton(HDC dc, Integer index, TRect r, bool pressed);
  void CheckModified();
  void UpdateScrollBars();
  bool KeyHandled(Word key, TShiftState shift);
  void PictureChanged();
  TWinControl* Editor();

  Integer FKind = 0;
  bool FAlwaysSaveText = false;
  String FSavedText;
  bool FCancelled = false;
  Integer FButtonBarHeight = 26;
  bool FDrawnModified = false;
  bool FPressed = false;
  unsigned FButtons = 3;
  bool FCreating = false;
  Integer FTrackedButton = -1;
  bool FFlat = false;
  Integer FMemoMaxLength = 0;
  bool FStoredModified = false;
  bool FReadOnly = false;
  Integer FMemoScrollBars = 0;
  bool FSizeablePopup = true;
  bool FMemoWantTabs = true;
  bool FMemoWordWrap = true;
  TPicture* FPicture = nullptr;
  bool FPictureAutoSize = true;
  TPoint FScrollPos{0, 0};
  TGraphicClass FGraphicClass = nullptr;
  TPoint FMinSize{0, 0};
  Integer FEdge = 4, FMargin = 0, FGap = 0, FButtonWidth = 0;
};

// Edits a blob field: the cell shows an icon of the blob's kind (or text); a
// click or the drop-down keys open the blob popup, whose OK writes back.
class TdxInplaceBlobEdit : public TdxInplaceDropDownEdit {
  DECLARE_CLASS(TdxInplaceBlobEdit, TdxInplaceDropDownEdit)
  explicit TdxInplaceBlobEdit(TComponent* owner);
  ~TdxInplaceBlobEdit() override;

  TCustomdxBlobPopup* BlobPopup() const { return FBlobPopup; }
  TPopupMenu* PictureMenu() const { return FPictureMenu; }
  // Enables and shows the picture menu's items for the popup's picture.
  void UpdatePictureMenu();

  virtual void DoAssignPicture(TPicture* picture) {}
  virtual bool GetAlwaysSaveText() { return false; }
  virtual bool GetPictureAutoSize() { return true; }
  // -1 no popup, 0 memo, 1 picture, anything else text.
  virtual Integer GetPopupKind() { return 0; }
  virtual TField* GetField() { return nullptr; }
  virtual Integer GetBlobGlyphKind();
  virtual TdxBlobPaintStyle GetBlobPaintStyle() { return bpsIcon; }
  virtual String GetBlobText();
  virtual TGraphicClass GetGraphicClass() { return nullptr; }
  virtual Integer GetMemoMaxLength() { return MaxLength(); }
  virtual Integer GetPopupWidth() { return 200; }
  virtual Integer GetPopupHeight() { return 140; }
  virtual Integer GetMemoScrollBars() { return 3; }
  virtual bool GetMemoWantTabs() { return true; }
  virtual bool GetMemoWordWrap() { return true; }
  virtual bool GetSizeablePopup() { return true; }
  virtual void DoNavigate(bool backward) {}
  virtual void StorePopupSize(Integer width, Integer height) {}
  virtual void SaveBlob(TObject* popup);
  virtual bool GetShowExPopupItems() { return false; }
  virtual bool GetShowPicturePopup() { return false; }

  void LoadFromContainer() override;
  void SetEditRect() override;
  void GetButtonRect(TRect& rect) override;
  bool WantsTextInput() override { return false; }
  bool IsEditClass() override { return false; }
  void GetSelection(Integer& start, Integer& stop) override { start = stop = 0; }
  void DropDown() override;
  void Dispatch(TMessage& message) override;

protected:
  void KeyDown(Word& key, TShiftState shift) override;
  void KeyPress(char& key) override;
  void PaintWindow(HDC dc) override;

private:
  void PopupClosing(TObject* sender);
  void PictureMenuClick(TObject* sender);
  void PictureMenuPopup(TObject* sender);

  TCustomdxBlobPopup* FBlobPopup = nullptr;
  TPopupMenu* FPictureMenu = nullptr;
};
