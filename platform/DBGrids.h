// The data grid: a grid over a dataset's records, seen through a data source.
//
// The grid's data rows are the data link's buffer window: row TitleOffset + i
// shows buffer record i, and the current row is the dataset's active record.
// Moving between rows moves the dataset; the grid itself never scrolls
// vertically. Columns are declared (Columns) or made from the dataset's
// visible fields while none are declared.
#pragma once

#include <vector>

#include "platform/DB.h"
#include "platform/Grids.h"

class TCustomDBGrid;
class TColumn;
class TDBGridColumns;

VELTRANE_ENUM(TDBGridOption, dgEditing, dgAlwaysShowEditor, dgTitles, dgIndicator, dgColumnResize, dgColLines,
              dgRowLines, dgTabs, dgRowSelect, dgAlwaysShowSelection, dgConfirmDelete, dgCancelOnExit, dgMultiSelect);
using TDBGridOptions = TSet<TDBGridOption>;
VELTRANE_ENUM(TColumnValue, cvColor, cvWidth, cvFont, cvAlignment, cvReadOnly, cvTitleColor, cvTitleCaption,
              cvTitleAlignment, cvTitleFont);
using TColumnValues = TSet<TColumnValue>;
VELTRANE_ENUM(TColumnButtonStyle, cbsAuto, cbsEllipsis, cbsNone);
VELTRANE_ENUM(TDBGridColumnsState, csDefault, csCustomized);

using TDrawDataCellEvent = TMethodEvent<void(TObject* sender, const TRect& rect, TField* field, TGridDrawState state)>;
using TDrawColumnCellEvent = TMethodEvent<void(TObject* sender, const TRect& rect, Integer dataCol, TColumn* column,
                                               TGridDrawState state)>;
using TDBGridClickEvent = TMethodEvent<void(TColumn* column)>;

// The title of a column: caption, font, colour and alignment, each following
// the field or the grid until set.
class TColumnTitle : public TPersistent {
  DECLARE_CLASS(TColumnTitle, TPersistent)
  explicit TColumnTitle(TColumn* column = nullptr);
  ~TColumnTitle() override;
  void Assign(TPersistent* source) override;
  TColumn* Column() const { return FColumn; }
  TAlignment Alignment() const;
  void SetAlignment(TAlignment v);
  String Caption() const;
  void SetCaption(const String& v);
  TColor Color() const;
  void SetColor(TColor v);
  TFont* Font();
  void SetFont(TFont* v) { Font()->Assign(v); }
  // Back to what the field and the grid say.
  void RestoreDefaults();

protected:
  TPersistent* GetOwner() override;

private:
  friend class TColumn;
  void FontChanged(TObject*);
  TColumn* FColumn;
  TFont* FFont;
  TAlignment FAlignment = taLeftJustify;
  String FCaption;
  TColor FColor = clBtnFace;
  bool FSyncing = false;
};

class TColumn : public TCollectionItem {
  DECLARE_CLASS(TColumn, TCollectionItem)
  explicit TColumn(TCollection* collection);
  ~TColumn() override;
  void Assign(TPersistent* source) override;
  String DisplayName() override;

  TCustomDBGrid* Grid() const;
  // The field of the grid's dataset named by FieldName (nullptr when none).
  TField* Field();
  void SetField(TField* v);
  const String& FieldName() const { return FFieldName; }
  void SetFieldName(const String& v);
  TColumnTitle* Title() const { return FTitle; }
  void SetTitle(TColumnTitle* v) { FTitle->Assign(v); }
  TAlignment Alignment();
  void SetAlignment(TAlignment v);
  TColor Color() const;
  void SetColor(TColor v);
  TFont* Font();
  void SetFont(TFont* v) { Font()->Assign(v); }
  Integer Width();
  void SetWidth(Integer v);
  bool ReadOnly() const;
  void SetReadOnly(bool v);
  bool Visible() const { return FVisible; }
  void SetVisible(bool v);
  TColumnButtonStyle ButtonStyle() const { return FButtonStyle; }
  void SetButtonStyle(TColumnButtonStyle v) { FButtonStyle = v; }
  // The values set on the column rather than taken from the field or grid.
  TColumnValues AssignedValues() const { return FAssigned; }
  void RestoreDefaults();
  // Made from a field, not declared.
  bool IsStored() const { return FStored; }

private:
  friend class TColumnTitle;
  friend class TDBGridColumns;
  friend class TCustomDBGrid;
  void FontChanged(TObject*);
  Integer DefaultWidth();
  String FFieldName;
  TField* FField = nullptr;
  TColumnTitle* FTitle = nullptr;
  TFont* FFont = nullptr;
  TAlignment FAlignment = taLeftJustify;
  TColor FColor = clWindow;
  Integer FWidth = 64;
  bool FReadOnly = false;
  bool FVisible = true;
  TColumnButtonStyle FButtonStyle = cbsAuto;
  TColumnValues FAssigned;
  bool FStored = true;
  bool FSyncing = false;
};

class TDBGridColumns : public TCollection {
  DECLARE_CLASS(TDBGridColumns, TCollection)
  explicit TDBGridColumns(TCustomDBGrid* grid = nullptr);
  // A declared column replaces the ones made from the fields.
  TColumn* Add();
  TColumn* Items(Integer i) const { return static_cast<TColumn*>(TCollection::Items(i)); }
  TColumn* operator[](Integer i) const { return Items(i); }
  TCustomDBGrid* Grid() const { return FGrid; }
  TDBGridColumnsState State() const;
  void SetState(TDBGridColumnsState v);
  void RebuildColumns();
  void RestoreDefaults();

protected:
  TPersistent* GetOwner() override;
  void Update(TCollectionItem* item) override;

private:
  TCustomDBGrid* FGrid;
};

// The rows chosen with dgMultiSelect, as bookmarks in dataset order.
class TBookmarkList {
public:
  explicit TBookmarkList(TCustomDBGrid* grid) : FGrid(grid) {}
  Integer Count() const { return Integer(FList.size()); }
  const TBookmark& Items(Integer i) const { return FList.at(std::size_t(i)); }
  const TBookmark& operator[](Integer i) const { return Items(i); }
  bool CurrentRowSelected() const;
  void SetCurrentRowSelected(bool v);
  void Clear();
  // Deletes the chosen records from the dataset.
  void Delete();
  bool Find(const TBookmark& b, Integer& index) const;
  Integer IndexOf(const TBookmark& b) const;
  bool Refresh();  // drops bookmarks no longer valid; true when some went

private:
  friend class TCustomDBGrid;
  TCustomDBGrid* FGrid;
  std::vector<TBookmark> FList;
};

class TGridDataLink : public TDataLink {
  DECLARE_CLASS(TGridDataLink, TDataLink)
  explicit TGridDataLink(TCustomDBGrid* grid = nullptr) : FGrid(grid) { SetVisualControl(true); }
  TCustomDBGrid* Grid() const { return FGrid; }
  // The grid's edited text waits to be written to the field.
  bool Modified() const { return FModified; }
  void SetModified(bool v) { FModified = v; }

protected:
  void ActiveChanged() override;
  void DataSetChanged() override;
  void DataSetScrolled(Integer distance) override;
  void FocusControl(TField*& field) override;
  void EditingChanged() override;
  void LayoutChanged() override;
  void RecordChanged(TField* field) override;
  void UpdateData() override;

private:
  TCustomDBGrid* FGrid;
  bool FModified = false;
  bool FInUpdateData = false;
};

class TCustomDBGrid : public TCustomGrid {
  DECLARE_CLASS(TCustomDBGrid, TCustomGrid)
  explicit TCustomDBGrid(TComponent* owner);
  ~TCustomDBGrid() override;
  void Dispatch(TMessage& m) override;

  TDataSource* DataSource() const { return FDataLink->DataSource(); }
  void SetDataSource(TDataSource* v);
  TGridDataLink* DataLink() const { return FDataLink; }
  TDBGridColumns* Columns() const { return FColumns; }
  void SetColumns(TDBGridColumns* v) { FColumns->Assign(v); }
  TDBGridOptions Options() const { return FOptions; }
  void SetOptions(TDBGridOptions v);
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool v);
  TFont* TitleFont() const { return FTitleFont; }
  void SetTitleFont(TFont* v) { FTitleFont->Assign(v); }
  TColor FixedColor() const { return TCustomGrid::FixedColor(); }
  void SetFixedColor(TColor v);
  bool DefaultDrawing() const { return FDefaultDrawing; }
  void SetDefaultDrawing(bool v) { FDefaultDrawing = v; }

  // The column of the current cell, counted among the visible columns' data columns.
  Integer SelectedIndex();
  void SetSelectedIndex(Integer v);
  TField* SelectedField();
  void SetSelectedField(TField* v);
  TBookmarkList* SelectedRows() { return &FBookmarks; }
  Integer FieldCount();
  TField* Fields(Integer i);
  // Rows of data the grid shows at once.
  Integer VisibleDataRowCount();

  // Draws a data cell as the grid does: colours already chosen, the text
  // of the column's field with its alignment.
  void DefaultDrawColumnCell(const TRect& rect, Integer dataCol, TColumn* column, TGridDrawState state);
  void DefaultDrawDataCell(const TRect& rect, TField* field, TGridDrawState state);
  bool ValidFieldIndex(Integer i) { return i >= 0 && i < FieldCount(); }

  TDrawDataCellEvent OnDrawDataCell;
  TDrawColumnCellEvent OnDrawColumnCell;
  TNotifyEvent OnColEnter;
  TNotifyEvent OnColExit;
  TDBGridClickEvent OnCellClick;
  TDBGridClickEvent OnTitleClick;
  TNotifyEvent OnEditButtonClick;
  TMovedEvent OnColumnMoved;

protected:
  friend class TGridDataLink;
  friend class TDBGridColumns;
  friend class TColumn;
  friend class TColumnTitle;
  friend class TBookmarkList;
  void Notification(TComponent* component, TOperation operation) override;
  void Loaded() override;
  void CreateWnd() override;
  bool StoresSizes() const override { return false; }
  void DrawCell(Integer aCol, Integer aRow, const TRect& rect, TGridDrawState state) override;
  bool SelectCell(Integer aCol, Integer aRow) override;
  void DoCellChanged() override;
  void ColumnMoved(Integer fromIndex, Integer toIndex) override;
  void ColWidthsChanged() override;
  void TopLeftChanged() override;
  bool CanEditShow() override;
  // Its rows are the dataset's: Tab goes on to the next record (and past the last).
  bool TabLeavesGrid(bool) override { return false; }
  bool CanEditModify() override;
  bool CanEditAcceptKey(char key) override;
  String GetEditText(Integer aCol, Integer aRow) override;
  void SetEditText(Integer aCol, Integer aRow, const String& value) override;
  Integer GetEditLimit() override;
  void UpdateVertScrollBar() override;
  void KeyDown(Word& key, TShiftState shift) override;
  void KeyPress(char& key) override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  bool DoMouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos) override;
  void DoExit() override;

  virtual void ColEnter();
  virtual void ColExit();
  virtual void CellClick(TColumn* column);
  virtual void TitleClick(TColumn* column);
  virtual void EditButtonClick();
  void DrawDataCell(const TRect& rect, TField* field, TGridDrawState state);
  void DrawColumnCell(const TRect& rect, Integer dataCol, TColumn* column, TGridDrawState state);

  // Data link events.
  void LinkActive(bool value);
  void DataChanged();
  void EditingChanged();
  void LayoutChanged();
  void RecordChanged(TField* field);
  void Scroll(Integer distance);
  void UpdateData();

  // Rows and columns between the grid and the data.
  Integer IndicatorOffset() const { return FOptions.Contains(dgIndicator) ? 1 : 0; }
  Integer TitleOffset() const { return FOptions.Contains(dgTitles) ? 1 : 0; }
  Integer RawToDataColumn(Integer aCol) const { return aCol - IndicatorOffset(); }
  Integer DataToRawColumn(Integer aCol) const { return aCol + IndicatorOffset(); }
  // The visible columns in order.
  std::vector<TColumn*> VisibleColumns() const;
  TColumn* ColumnAt(Integer rawCol) const;
  void UpdateRowCount();
  void UpdateActive();
  void InternalLayout();
  void ApplyGridOptions();
  bool AcquireLayoutLock();
  void EndLayout();
  void BeginLayout() { ++FLayoutLock; }
  void DrawIndicator(TCanvas* c, const TRect& r, TDataSetState state, bool multiSelected);
  bool IsMultiSelected(Integer dataRow);
  void MoveRecords(Integer distance);

  TGridDataLink* FDataLink;
  TDBGridColumns* FColumns;
  TFont* FTitleFont;
  TDBGridOptions FOptions{dgEditing, dgTitles, dgIndicator, dgColumnResize, dgColLines, dgRowLines, dgTabs,
                          dgConfirmDelete, dgCancelOnExit};
  bool FReadOnly = false;
  bool FDefaultDrawing = true;
  TBookmarkList FBookmarks;
  Integer FLayoutLock = 0;
  bool FLayoutPending = false;
  Integer FLastCol = -1;  // for OnColEnter/OnColExit
  String FEditText;
  bool FInColExit = false;
  bool FSyncing = false;  // the grid follows the dataset: no record moves of its own
  TGridCoord FClickCell{-1, -1};
  TBookmark FSelectAnchor;  // multi-select with Shift
};

class TDBGrid : public TCustomDBGrid {
  DECLARE_CLASS(TDBGrid, TCustomDBGrid)
  explicit TDBGrid(TComponent* owner) : TCustomDBGrid(owner) {}
};

// Makes the data grid known to form descriptions.
void RegisterDBGridsClasses();
