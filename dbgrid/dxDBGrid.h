// The database grid: a tree list whose rows are the records of a dataset,
// reached through a data source and the grid's own data link; its field-bound
// columns, the column class chosen per field type, and the option sets.
#pragma once

#include "platform/DB.h"
#include "treelist/dxTL.h"

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

class TCustomdxDBGrid;
class TCustomdxDBTreeListControl;
class TdxDBTreeListColumn;
class TdxGridDataLink;
class TdxDBGridSummaryGroups;

VELTRANE_ENUM(TdxSummaryType, cstNone, cstSum, cstMin, cstMax, cstCount, cstAvg);

// Bit order is member order; form descriptions spell the members by name.
VELTRANE_ENUM(TdxDBGridOption, egoColumnSizing, egoColumnMoving, egoEditing, egoTabs, egoTabThrough, egoRowSelect,
              egoMultiSelect, egoCanDelete, egoConfirmDelete, egoCanNavigation, egoCanAppend, egoCancelOnExit,
              egoImmediateEditor, egoCanInsert, egoLoadAllRecords, egoPreview, egoDrawEndEllipsis,
              egoStoreToRegistry, egoAutoWidth, egoShowHourGlass, egoCaseInsensitive, egoDblClick, egoIndicator,
              egoExtMultiSelect, egoResetColumnFocus, egoExtCustomizing, egoHideFocusRect, egoStoreToIniFile,
              egoUseLocate, egoSmartReload, egoSmartRefresh, egoSeekDetail);
using TdxDBGridOptions = TSet<TdxDBGridOption>;
VELTRANE_ENUM(TdxDBGridOptionEx, egoInvertSelect, egoUseBitmap, egoBandHeaderWidth, egoAutoCalcPreviewLines,
              egoBandSizing, egoBandMoving, egoHorzThrough, egoVertThrough, egoCellMultiSelect, egoEnterThrough,
              egoEnterShowEditor, egoFullSizing, egoDragScroll, egoDragExpand, egoDragCollapse, egoRowAutoHeight,
              egoBandButtonClicking, egoBandPanelSizing, egoHeaderButtonClicking, egoHeaderPanelSizing, egoRowSizing,
              egoAutoSort, egoNotHideColumn, egoMultiSort, egoShowButtonAlways, egoAutoHeaderPanelHeight,
              egoKeepColumnWidth, egoSyncSelection, egoCollapsedReload, egoAnsiSort, egoMouseScroll, egoAutoSearch);
using TdxDBGridOptionsEx = TSet<TdxDBGridOptionEx>;

inline constexpr UInt64 dxDBGridDefaultOptions = 0x3B97;
inline constexpr UInt64 dxDBGridDefaultOptionsEx = 0x2014B6;

// Message texts of the grid (string table numbers).
inline constexpr Integer dxSConfirmCaption = 38803;
inline constexpr Integer dxSDeleteRecord = 38804;
inline constexpr Integer dxSDeleteRecords = 38805;
inline constexpr Integer dxSGroupPanelHint = 38806;
// Why columns cannot be made or destroyed by hand while they follow the fields.
inline constexpr const char* dxSDefaultFieldsColumns =
    "Columns follow the dataset's fields while DefaultFields is True";

// The grid unit's texts, loaded at its start.
struct TdxDBGridTexts {
  String ConfirmCaption, DeleteRecord, DeleteRecords, GroupPanelHint;
};
const TdxDBGridTexts& dxDBGridTexts();

// A summary value as text: the summary type's default format (group row or
// footer) unless a format is given; date and time fields (fieldType ftDate,
// ftTime or ftDateTime; ftUnknown for none) show the value as a date.
String FormatSummaryValue(TdxSummaryType summaryType, const String& format, TFieldType fieldType, bool footer,
                          Extended value);

// The dataset is editing, inserting or setting a key.
bool dxIsEditState(const TDataSet* ds);
// Equal values of the same type (Variants of different types differ).
bool dxSameVariant(const Variant& a, const Variant& b);
// Three-way comparison of two values: equal 0, less -1, anything else 1.
Integer dxCompareVariants(const Variant& a, const Variant& b);

// ---------------------------------------------------------------------------
// Events.
using TdxSummaryEvent = TMethodEvent<void(TObject* Sender, TDataSet* DataSet, Extended& Value)>;
using TColumnGetText = TMethodEvent<void(TObject* Sender, TdxTreeListNode* ANode, String& AText)>;
using TCustomDrawEvent =
    TMethodEvent<void(TObject* Sender, TCanvas* ACanvas, TRect ARect, TdxTreeListNode* ANode,
                      TdxDBTreeListColumn* AColumn, const String& AText, TFont* AFont, TColor& AColor, bool ASelected,
                      bool AFocused, bool& ADone)>;
using TCustomDrawHeaderEvent =
    TMethodEvent<void(TObject* Sender, TdxTreeListColumn* AColumn, TCanvas* ACanvas, TRect ARect, String& AText,
                      TColor& AColor, TFont* AFont, TAlignment& AAlignment, TdxTreeListColumnSort& ASorted,
                      bool& ADone)>;
using TdxDrawSummaryFooter =
    TMethodEvent<void(TObject* Sender, TCanvas* ACanvas, TRect ARect, String& AText, TAlignment& AAlignment,
                      TFont* AFont, TColor& AColor, bool& ADone)>;
using TdxGetEditColor =
    TMethodEvent<void(TObject* Sender, TdxTreeListNode* ANode, TColor& AColor, TdxTreeListColumn* AColumn)>;
using TAddGroupColumnEvent = TMethodEvent<void(TObject* Sender, TdxDBTreeListColumn* Column, bool& Allow)>;
using TdxDBGridBackgroundDrawEvent = TMethodEvent<void(TObject* Sender, TCanvas* ACanvas, TRect ARect)>;
using TdxDBTreeListColumnSorting =
    TMethodEvent<void(TObject* Sender, TdxDBTreeListColumn* Column, bool& Allow)>;
using TEndDragGroupColumn =
    TMethodEvent<void(TObject* Sender, TdxDBTreeListColumn* Column, Integer Index, bool& Allow)>;
using TdxGetPreviewTextEvent = TMethodEvent<void(TObject* Sender, TdxTreeListNode* ANode, String& AText)>;
using TShowColumnEvent = TMethodEvent<void(TObject* Sender, TdxTreeListColumn* Column)>;
// Rows an export of the dataset's records has written so far; Done at the end.
using TdxExportProgressEvent = TMethodEvent<void(TObject* Sender, Integer Rows, bool Done)>;
using THideColumnEvent = TMethodEvent<void(TObject* Sender, TdxTreeListColumn* Column)>;

// ---------------------------------------------------------------------------
// Summary groups: named lists of summary items a grouped column may show.
class TdxDBGridSummaryItem : public TCollectionItem {
  DECLARE_CLASS(TdxDBGridSummaryItem, TCollectionItem)
  explicit TdxDBGridSummaryItem(TCollection* collection) : TCollectionItem(collection) {}
  void Assign(TPersistent* source) override;
  // The column the item's value shows under in the row footer; empty: in the group row.
  String ColumnName() const { return FColumnName; }
  void SetColumnName(const String& value);
  TdxSummaryType SummaryType() const { return FSummaryType; }
  void SetSummaryType(TdxSummaryType value);
  String SummaryField() const { return FSummaryField; }
  void SetSummaryField(const String& value);
  String SummaryFormat() const { return FSummaryFormat; }
  void SetSummaryFormat(const String& value);
  TField* Field() const { return FField; }
  void SetField(TField* value) { FField = value; }
  TdxSummaryEvent OnSummary;

private:
  String FColumnName;
  TdxSummaryType FSummaryType = cstNone;
  String FSummaryField;
  String FSummaryFormat;
  TField* FField = nullptr;
};

class TdxDBGridSummaryItems : public TOwnedCollection {
  DECLARE_CLASS(TdxDBGridSummaryItems, TOwnedCollection)
  explicit TdxDBGridSummaryItems(TPersistent* owner)
      : TOwnedCollection(owner, TdxDBGridSummaryItem::StaticClass()) {}
  TdxDBGridSummaryItem* Items(Integer index) const {
    return static_cast<TdxDBGridSummaryItem*>(TCollection::Items(index));
  }
  TdxDBGridSummaryItem* Add() { return static_cast<TdxDBGridSummaryItem*>(TCollection::Add()); }
  // The grid of the group that owns the items; nullptr without one.
  TCustomdxDBGrid* Grid();

protected:
  // Items shown in row footers change the rows' heights.
  void Update(TCollectionItem* item) override;
};

class TdxDBGridSummaryGroup : public TCollectionItem {
  DECLARE_CLASS(TdxDBGridSummaryGroup, TCollectionItem)
  explicit TdxDBGridSummaryGroup(TCollection* collection);
  ~TdxDBGridSummaryGroup() override;
  void Assign(TPersistent* source) override;
  String Name() const { return FName; }
  // Raises EInvaliddxTreeListOperation for an empty name or one another group has.
  void SetName(const String& value);
  String BeginSummaryText() const { return FBeginSummaryText; }
  void SetBeginSummaryText(const String& value) { FBeginSummaryText = value; }
  String EndSummaryText() const { return FEndSummaryText; }
  void SetEndSummaryText(const String& value) { FEndSummaryText = value; }
  bool DefaultGroup() const { return FDefaultGroup; }
  // At most one group of the collection is the default one.
  void SetDefaultGroup(bool value);
  // Runs after the name changed.
  TNotifyEvent OnNameChanged;
  TdxDBGridSummaryItems* SummaryItems() const { return FSummaryItems; }
  void SetSummaryItems(TdxDBGridSummaryItems* value) { FSummaryItems->Assign(value); }

private:
  String FName;
  String FBeginSummaryText;
  String FEndSummaryText;
  bool FDefaultGroup = false;
  TdxDBGridSummaryItems* FSummaryItems;
};

class TdxDBGridSummaryGroups : public TCollection {
  DECLARE_CLASS(TdxDBGridSummaryGroups, TCollection)
  explicit TdxDBGridSummaryGroups(TCustomdxDBGrid* grid);
  TdxDBGridSummaryGroup* Items(Integer index) const {
    return static_cast<TdxDBGridSummaryGroup*>(TCollection::Items(index));
  }
  TdxDBGridSummaryGroup* Add() { return static_cast<TdxDBGridSummaryGroup*>(TCollection::Add()); }
  TCustomdxDBGrid* Grid() const { return FGrid; }

protected:
  TPersistent* GetOwner() override;
  // The grouping is built again with the groups (row heights in grid mode).
  void Update(TCollectionItem* item) override;

private:
  TCustomdxDBGrid* FGrid;
};

// ---------------------------------------------------------------------------
// A column bound by name to one field of the grid's dataset.
class TdxDBTreeListColumn : public TdxTreeListColumn {
  DECLARE_CLASS(TdxDBTreeListColumn, TdxTreeListColumn)
  explicit TdxDBTreeListColumn(TComponent* owner);
  ~TdxDBTreeListColumn() override;
  void BeforeDestruction() override;

  // The bound field; nullptr when none is found.
  TField* Field() const { return FField; }
  // The column's tree list as a data-aware control; nullptr without one.
  TCustomdxDBTreeListControl* Grid() const;
  String FieldName() const { return FFieldName; }
  void SetFieldName(const String& value) { SetFieldNameValue(value); }
  // Binds the field directly, without naming or notifying (the grid's layout does it).
  void BindField(const String& fieldName, TField* field) {
    FFieldName = fieldName;
    FField = field;
  }
  void UnbindField() { FField = nullptr; }
  bool DisableGrouping() const { return FDisableGrouping; }
  void SetDisableGrouping(bool value);
  Integer GroupIndex() const { return FGroupIndex; }
  void SetGroupIndex(Integer value);
  // Used by the grid's grouping to record a column's level.
  void SetGroupIndexDirect(Integer value) { FGroupIndex = value; }
  TdxSummaryType SummaryType() const { return FSummaryType; }
  void SetSummaryType(TdxSummaryType value);
  String SummaryField() const { return FSummaryField; }
  void SetSummaryField(const String& value) { FSummaryField = value; }
  String SummaryFormat() const { return FSummaryFormat; }
  void SetSummaryFormat(const String& value) { FSummaryFormat = value; }
  // True only together with a summary type.
  bool SortBySummary() const { return FSortBySummary && FSummaryType != cstNone; }
  void SetSortBySummary(bool value);
  String SummaryGroupName() const { return FSummaryGroupName; }
  void SetSummaryGroupName(const String& value) { FSummaryGroupName = value; }
  TdxSummaryType SummaryFooterType() const { return FSummaryFooterType; }
  void SetSummaryFooterType(TdxSummaryType value);
  String SummaryFooterField() const { return FSummaryFooterField; }
  void SetSummaryFooterField(const String& value) { FSummaryFooterField = value; }
  String SummaryFooterFormat() const { return FSummaryFooterFormat; }
  void SetSummaryFooterFormat(const String& value) { FSummaryFooterFormat = value; }
  // The footer summary value and whether one was accumulated.
  long double SummaryFooterValue() const { return FSummaryFooterValue; }
  void SetSummaryFooterValue(long double value, bool assigned) {
    FSummaryFooterValue = value;
    FSummaryFooterAssigned = assigned;
  }
  TField* SummaryFooterFieldRef() const { return FSummaryFooterFieldRef; }
  void SetSummaryFooterFieldRef(TField* value) { FSummaryFooterFieldRef = value; }
  bool SummaryFooterAssigned() const { return FSummaryFooterAssigned; }
  // The resolved field of SummaryField and summary group of the grouped column.
  TField* SummaryFieldRef() const { return FSummaryFieldRef; }
  void SetSummaryFieldRef(TField* value) { FSummaryFieldRef = value; }
  TdxDBGridSummaryGroup* SummaryGroupRef() const { return FSummaryGroupRef; }
  void SetSummaryGroupRef(TdxDBGridSummaryGroup* value) { FSummaryGroupRef = value; }

  // Tells the grid the column's field changed (all columns when allColumns).
  void NotifyFieldChanged(bool allColumns);

  // Overrides of the column.
  bool HasCustomDrawCell() override;
  void DoCustomDrawCell(TCanvas* canvas, TRect rect, TdxTreeListNode* node, bool selected, bool focused,
                        bool newItemRow, String& text, TColor& color, TFont* font, TAlignment& alignment,
                        bool& done) override;
  void SetIndex(Integer value) override;
  TAlignment GetDefaultAlignment() override;
  String GetDefaultCaption() override;
  bool GetDefaultReadOnly() override;
  Integer GetDefaultWidth() override;
  void RestoreDefaults() override;
  void Assign(TPersistent* source) override;
  void SetName(const String& newName) override;

  // New virtual operations.
  virtual void SetFieldNameValue(const String& value);
  virtual bool IsGraphicValue() { return false; }
  virtual String GetFieldText();
  virtual String GetFieldEditText(TField* field) { return field ? field->Text() : String(); }
  virtual String GetDisplayText(const String& text) { return text; }
  virtual String GetSummaryFooterText();
  virtual String VariantToText(const Variant& value) { return VarToStr(value); }
  // Whether a record's text is the field's display text as GetFieldText and VariantToText
  // above give it, so that a load may write it from the field's value in place: a kind that
  // overrides either of them answers false.
  virtual bool PlainFieldText() { return true; }
  virtual TVarType GetValueVarType();
  virtual bool IsBlobValue() { return false; }
  virtual void SetFieldValue(TField* field, const String& text);

  TdxSummaryEvent OnSummary;
  TdxSummaryEvent OnSummaryFooter;
  TColumnGetText OnGetText;
  TCustomDrawEvent OnCustomDraw;
  TCustomDrawHeaderEvent OnCustomDrawHeader;
  TdxDrawSummaryFooter OnDrawSummaryFooter;

protected:
  // Whether the column is being read from a form description.
  bool IsColumnLoading() const { return ComponentState().Contains(csLoading); }

private:
  TField* FField = nullptr;
  String FFieldName;
  bool FDisableGrouping = false;
  Integer FGroupIndex = -1;
  TdxSummaryType FSummaryType = cstNone;
  String FSummaryField;
  String FSummaryFormat;
  bool FSortBySummary = false;
  String FSummaryGroupName;
  TdxSummaryType FSummaryFooterType = cstNone;
  String FSummaryFooterField;
  String FSummaryFooterFormat;
  long double FSummaryFooterValue = 0;
  bool FSummaryFooterAssigned = false;
  TField* FSummaryFooterFieldRef = nullptr;
  TField* FSummaryFieldRef = nullptr;
  TdxDBGridSummaryGroup* FSummaryGroupRef = nullptr;
  bool FRenaming = false;
};

// The column class of the database grid: publishes grouping and summaries.
class TdxDBGridColumn : public TdxDBTreeListColumn {
  DECLARE_CLASS(TdxDBGridColumn, TdxDBTreeListColumn)
  explicit TdxDBGridColumn(TComponent* owner) : TdxDBTreeListColumn(owner) {}
};

// The publishing of the grid column's grouping and summary properties, shared
// by every TdxDBGrid<K>Column.
template <class P>
void PublishDBGridColumnProps(P& p) {
  using T = TdxDBTreeListColumn;
  p.Prop("GroupIndex", &T::GroupIndex, &T::SetGroupIndex).Default(-1);
  p.Prop("SummaryType", &T::SummaryType, &T::SetSummaryType).Default(cstNone);
  p.Prop("SummaryField", &T::SummaryField, &T::SetSummaryField);
  p.Prop("SummaryFormat", &T::SummaryFormat, &T::SetSummaryFormat);
  p.Prop("SortBySummary", &T::SortBySummary, &T::SetSortBySummary).Default(false);
  p.Prop("OnSummary", &T::OnSummary, &T::OnSummary);
  p.Prop("SummaryGroupName", &T::SummaryGroupName, &T::SetSummaryGroupName);
  p.Prop("SummaryFooterType", &T::SummaryFooterType, &T::SetSummaryFooterType).Default(cstNone);
  p.Prop("SummaryFooterField", &T::SummaryFooterField, &T::SetSummaryFooterField);
  p.Prop("SummaryFooterFormat", &T::SummaryFooterFormat, &T::SetSummaryFooterFormat);
  p.Prop("OnSummaryFooter", &T::OnSummaryFooter, &T::OnSummaryFooter);
  p.Prop("OnDrawSummaryFooter", &T::OnDrawSummaryFooter, &T::OnDrawSummaryFooter);
}

// ---------------------------------------------------------------------------
// Field-bound columns that edit through an edit mask: the field's mask until
// the column is given one of its own.
class TdxDBTreeListMaskColumn : public TdxDBTreeListColumn {
  DECLARE_CLASS(TdxDBTreeListMaskColumn, TdxDBTreeListColumn)
  explicit TdxDBTreeListMaskColumn(TComponent* owner) : TdxDBTreeListColumn(owner) {}
  String EditMask() const;
  void SetEditMask(const String& value);
  // Whether the mask was set on the column rather than taken from the field.
  bool EditMaskAssigned() const { return FEditMaskAssigned; }
  bool IsEditMaskStored() const;
  void RestoreDefaults() override;
  void Assign(TPersistent* source) override;
  TClass GetEditorClass() override;

private:
  String FEditMask;
  bool FEditMaskAssigned = false;
};

class TdxDBGridMaskColumn : public TdxDBTreeListMaskColumn {
  DECLARE_CLASS(TdxDBGridMaskColumn, TdxDBTreeListMaskColumn)
  explicit TdxDBGridMaskColumn(TComponent* owner) : TdxDBTreeListMaskColumn(owner) {}
};

// The mask editor of a mask column: the column's mask, else the container's.
class TdxInplaceDBTreeListMaskEdit : public TdxInplaceMaskEdit {
  DECLARE_CLASS(TdxInplaceDBTreeListMaskEdit, TdxInplaceMaskEdit)
  explicit TdxInplaceDBTreeListMaskEdit(TComponent* owner) : TdxInplaceMaskEdit(owner) {}
  String GetEditMask() override;
};

// ---------------------------------------------------------------------------
// What a loaded row keeps of one cell beside its text: Flag bit 0 says a value
// is stored; Key is a lookup field's key value.
struct TdxDBGridCellRecord {
  Byte Flag = 0;
  Variant Value;
  Variant Key;
};

// A summary accumulated into a group row, an item slot or a footer.
struct TdxDBGridSummarySlot {
  long double Value = 0;
  bool Assigned = false;
};

// A row of the grid. In grid mode a root node stands for the buffer row of its
// index and keeps nothing; loaded rows keep their record's key, bookmark, cell
// texts and values, group value and reading order; group rows their summaries.
// Texts and values of a row live in one block of the grid's row store, which
// takes its memory in large pages: a load of many records faults in little
// fresh memory.
class TdxDBGridNode : public TdxTreeListTextNode {
  DECLARE_CLASS(TdxDBGridNode, TdxTreeListTextNode)
  explicit TdxDBGridNode(TCustomdxTreeList* owner);
  ~TdxDBGridNode() override;
  // A row made in the grid's row store, which takes it back once it is destroyed.
  static TdxDBGridNode* NewStored(TCustomdxTreeList* owner);
  TInstanceRelease InstanceRelease() const override { return FStored ? &ReleaseNode : nullptr; }
  Variant KeyValue;
  Variant GroupValue;
  Integer RecordIndex = 0;
  String Bookmark;

  // Cell texts by column; a missing one reads as empty.
  String Text(Integer column) const;
  // The same bytes where the row keeps them, valid until the row's cells change.
  std::string_view TextView(Integer column) const;
  void SetText(Integer column, const String& text);
  // Every cell at once (one block): texts and the cells with stored values.
  void SetCells(const std::vector<String>& texts, const std::vector<TdxDBGridCellRecord>& cells);

  // A row's cells as a load reads its record: each column in turn appends its text and ends
  // its cell with its value (none, unboxed, or the general way's record); Store puts them
  // into the row as one block. Kept from row to row, so that reading a row allocates nothing.
  class TCellWriter {
  public:
    void Start();
    // Room for bytes more of the current cell's text (48 at least for a number or a date);
    // Wrote takes the end of what was written there.
    char* Room(std::size_t bytes) {
      if (FText.size() < FTextSize + bytes) FText.resize(2 * (FTextSize + bytes));
      return FText.data() + FTextSize;
    }
    void Wrote(const char* end) { FTextSize = static_cast<std::size_t>(end - FText.data()); }
    void Append(const char* text, std::size_t bytes) {
      if (bytes > 0) std::memcpy(Room(bytes), text, bytes);
      FTextSize += bytes;
    }
    // The cell's flag and stored value: Null, an unboxed number, date or Boolean, or a record.
    void EndCell(Byte flag);
    void EndCell(Byte flag, TVarType type, Int64 value);
    void EndCell(Byte flag, TVarType type, double value);
    void EndCell(const TdxDBGridCellRecord& record);
    void Store(TdxDBGridNode* node);

  private:
    // The next cell's bytes, and where its text ends.
    char* NextCell();
    // Grown, never shrunk: Count cells, each a packed cell, and FTextSize bytes of text.
    std::vector<char> FCells, FText;
    std::vector<std::uint32_t> FEnds;
    std::size_t FCount = 0, FTextSize = 0;
    std::vector<std::pair<Integer, Variant>> FBoxed, FKeys;
  };
  Integer CellCount() const;
  // A missing cell reads as flag 0 and two Nulls.
  TdxDBGridCellRecord ReadCell(Integer column) const;
  void WriteCell(Integer column, const TdxDBGridCellRecord& cell);
  bool HasCellValue(Integer column) const;
  // The cell's sort value without a Variant: its stored value, else (Text) its
  // text; svUnread when neither is so read.
  void ReadSortValue(Integer column, bool text, TdxSortValue& value) const;
  // Asks the memory for the row, or for a cell (Text: and the texts), ahead of a read of many rows.
  void Prefetch() const;
  void PrefetchCell(Integer column, bool text) const;
  // The stored value of a cell, Null when none is stored.
  Variant CellValue(Integer column) const;
  // The cells follow their columns when a column moves or goes.
  void MoveCell(Integer from, Integer to);
  void DeleteCell(Integer column);
  void ClearCells();

  String PreviewText() const;
  void SetPreviewText(const String& text);
  // The grouped column's own summary of a group row.
  TdxDBGridSummarySlot& Summary();
  // The slots of the items of the level's summary group; made zero-filled on first use.
  Integer ItemSummaryCount() const;
  TdxDBGridSummarySlot& ItemSummary(Integer index, Integer count);
  void FreeItemSummaries();
  // Forgets the summaries of a group row.
  void ResetSummaries();

private:
  static void ReleaseNode(void* node);
  bool FStored = false;
  struct Block;
  struct Extra;
  Block* FBlock = nullptr;
  std::unique_ptr<Extra> FExtra;
  Extra& Extras();
  void Rebuild(const std::vector<String>& texts, const std::vector<TdxDBGridCellRecord>& cells);
  void Unpack(std::vector<String>& texts, std::vector<TdxDBGridCellRecord>& cells) const;
};

// ---------------------------------------------------------------------------
// The link of a grid to its data source: a visual control's link with the
// map of dataset field indexes the grid's columns show.
class TdxGridDataLink : public TDataLink {
public:
  explicit TdxGridDataLink(TCustomdxDBGrid* grid);
  ~TdxGridDataLink() override;

  TCustomdxDBGrid* Grid() const { return FGrid; }
  // Appends the index of the dataset's field of that name (-1 when there is
  // none) and asks the field to tell the grid when it is freed.
  bool AddField(const String& fieldName);
  void ClearFieldMap();
  Integer FieldCount() const { return static_cast<Integer>(FFieldMap.size()); }
  Integer FieldIndex(Integer index) const;
  // The dataset's field at a map position; nullptr outside the map or for -1.
  TField* GetField(Integer index) const;
  bool IsModified() const { return FModified; }
  void Modified() { FModified = true; }
  void Reset();

  void ActiveChanged() override;
  void DataSetChanged() override;
  void DataSetScrolled(Integer distance) override;
  void EditingChanged() override {}
  void FocusControl(TField*& field) override;
  void LayoutChanged() override;
  void RecordChanged(TField* field) override;
  void UpdateData() override;

private:
  TCustomdxDBGrid* FGrid;
  std::vector<Integer> FFieldMap;
  bool FModified = false;
};

// ---------------------------------------------------------------------------
// One face for the two stores of a grid's layout, so that an INI file and the
// registry hold the same values. The store is not owned.
class TRegIniWrapper : public TObject {
public:
  explicit TRegIniWrapper(TObject* store) : FStore(store) {}
  Integer ReadInteger(const String& section, const String& ident, Integer deflt);
  void WriteInteger(const String& section, const String& ident, Integer value);
  bool ReadBool(const String& section, const String& ident, bool deflt);
  void WriteBool(const String& section, const String& ident, bool value);
  void ReadSections(TStrings* strings);
  void EraseSection(const String& section);

private:
  TObject* FStore;
};

// ---------------------------------------------------------------------------
// The tree list control that field-bound columns belong to.
class TCustomdxDBTreeListControl : public TCustomdxTreeListControl {
  DECLARE_CLASS(TCustomdxDBTreeListControl, TCustomdxTreeListControl)
  explicit TCustomdxDBTreeListControl(TComponent* owner);

  // The indicator's width: never below the tree list's 12 pixels.
  Integer GrIndicatorWidth() const { return FGrIndicatorWidth; }
  void SetGrIndicatorWidth(Integer value);
  Integer GetGrIndicatorWidth() override { return FGrIndicatorWidth; }
  TdxDBTreeListColumn* DBColumns(Integer index) const { return dynamic_cast<TdxDBTreeListColumn*>(Columns(index)); }
  // The first column bound to a field name (case-insensitive); nullptr when none.
  TdxDBTreeListColumn* FindColumnByFieldName(const String& fieldName) const;
  // A new column of columnClass owned by the control, named and attached.
  TdxTreeListColumn* CreateColumn(TClass columnClass);

  // Hooks, in their order.
  virtual TdxGridDataLink* GetDataLink() = 0;
  virtual TDataSource* GetDataSource() = 0;
  virtual bool GetDefaultFields() = 0;
  virtual void ColumnFieldChanged(TdxDBTreeListColumn* column) {}
  virtual void SetColumnGroupIndex(TdxDBTreeListColumn* column, Integer index) {}
  virtual void UpdateColumnFields() = 0;
  virtual Extended GetGroupSummaryValue(TdxTreeListNode* node) = 0;
  virtual void RenameSummaryItems(const String& oldName, const String& newName) {}
  virtual void ClearGrouping() {}
  virtual TdxTreeListColumn* CreateColumnEx(TClass columnClass, TComponent* owner);

  // Footer cells and headers of field-bound columns raise the column's events.
  bool IsCustomDrawFooter(TdxTreeListNode* node, Integer column, Integer footerIndex) override;
  void DoCustomDrawFooter(TCanvas* canvas, const TRect& rect, TdxTreeListNode* node, Integer column,
                          Integer footerIndex, String& text, TColor& color, TFont* font, TAlignment& alignment,
                          bool& done) override;
  bool IsCustomDrawColumnHeader(Integer column) override;
  void DoCustomDrawColumnHeader(Integer column, TCanvas* canvas, const TRect& rect, String& text, TColor& color,
                                TFont* font, TAlignment& alignment, TdxTreeListColumnSort& sorted,
                                bool& done) override;
  TColor GetEditColor() override;

  TdxGetEditColor OnGetEditColor;
  // The field whose free notification is being handled: still in its
  // dataset's list, but never to be bound again.
  const TComponent* FreeingField() const { return FFreeingField; }

protected:
  Integer FGrIndicatorWidth = 12;
  const TComponent* FFreeingField = nullptr;
};

// ---------------------------------------------------------------------------
// The database grid.
class TCustomdxDBGrid : public TCustomdxDBTreeListControl {
  DECLARE_CLASS(TCustomdxDBGrid, TCustomdxDBTreeListControl)
  explicit TCustomdxDBGrid(TComponent* owner);
  ~TCustomdxDBGrid() override;

  // The process-wide list of live grids; empty when none lives.
  static const std::vector<TCustomdxDBGrid*>& LiveGrids();

  TdxGridDataLink* DataLink() const { return FDataLink; }
  TDataSource* DataSource() const;
  void SetDataSource(TDataSource* value);
  bool DefaultFields() const { return FDefaultFields; }
  void SetDefaultFields(bool value);
  String KeyField() const { return FKeyField; }
  void SetKeyField(const String& value);
  TField* KeyFieldRef() const { return FKeyFieldRef; }
  bool PartialLoad() const { return FPartialLoad; }
  void SetPartialLoad(bool value);
  Integer PartialLoadBufferCount() const { return FPartialLoadBufferCount; }
  void SetPartialLoadBufferCount(Integer value) { FPartialLoadBufferCount = value; }
  String PreviewFieldName() const { return FPreviewFieldName; }
  void SetPreviewFieldName(const String& value);
  TField* PreviewField() const { return FPreviewField; }
  Integer PreviewMaxLength() const { return FPreviewMaxLength; }
  void SetPreviewMaxLength(Integer value);
  bool ShowGroupPanel() const { return FShowGroupPanel; }
  void SetShowGroupPanel(bool value);
  bool ShowSummaryFooter() const { return ShowFooter(); }
  void SetShowSummaryFooter(bool value) { SetShowFooter(value); }
  TdxDBGridSummaryGroups* SummaryGroups() const { return FSummaryGroups; }
  void SetSummaryGroups(TdxDBGridSummaryGroups* value) { FSummaryGroups->Assign(value); }
  String SummarySeparator() const { return FSummarySeparator; }
  void SetSummarySeparator(const String& value);
  bool UseBookmarks() const { return FUseBookmarks; }
  void SetUseBookmarks(bool value);
  TColor GroupPanelColor() const { return FGroupPanelColor; }
  void SetGroupPanelColor(TColor value);
  TColor GroupPanelFontColor() const { return FGroupPanelFontColor; }
  void SetGroupPanelFontColor(TColor value);
  String IniFileName() const { return FIniFileName; }
  void SetIniFileName(const String& value) { FIniFileName = value; }
  String IniSectionName() const { return FIniSectionName; }
  void SetIniSectionName(const String& value) { FIniSectionName = value; }
  String RegistryPath() const { return FRegistryPath; }
  void SetRegistryPath(const String& value) { FRegistryPath = value; }
  // The name of the form the grid was last put on.
  String ParentFormName() const { return FParentFormName; }
  TdxDBGridOptions Options() const { return FGridOptions; }
  void SetOptions(TdxDBGridOptions value);
  TdxDBGridOptionsEx OptionsEx() const { return FGridOptionsEx; }
  void SetOptionsEx(TdxDBGridOptionsEx value);
  // The columns grouped, by level.
  Integer GroupColumnCount() const { return static_cast<Integer>(FGroupColumns.size()); }
  TdxDBTreeListColumn* GroupColumns(Integer index) const;
  // The load modes, decided afresh at every question. Grid mode: no grouping,
  // partial loading or loading of all records, the rows are the link's buffer.
  bool CanBufferRecords() const;
  bool IsGridMode() const;
  bool IsPartialLoadMode() const;
  bool IsLoadAllMode() const;
  bool IsSmartReload() const;
  bool IsSmartRefresh();
  // Rows that fit the rows area, counting a partly visible one.
  Integer GetVisibleRowCapacity();
  bool CanHaveChildren() const { return !IsGridMode(); }
  bool IsGridLoading() const { return FLoading; }
  // Runs Work with the grid's loading flag raised: what the dataset reports
  // meanwhile is the caller's own doing, which the rows do not follow.
  template <class F>
  void WhileLoading(F&& Work) {
    const bool saved = FLoading;
    FLoading = true;
    try {
      Work();
    } catch (...) {
      FLoading = saved;
      throw;
    }
    FLoading = saved;
  }
  // Runs Walk, which may move the dataset at will, with the dataset's controls disabled; then the
  // dataset's current record (a bookmark) and the top row are put back and the controls enabled,
  // also when Walk fails. Rows held by the grid did not move with the dataset: they are not read
  // again. Exports and reports walk the rows through it.
  void WalkDataSet(const std::function<void()>& Walk);
  // Whether rows take the heights of their contents rather than one height.
  bool HasVariableRowHeights();
  // The field of the focused column; nullptr without one.
  TField* FocusedField();
  // Focuses the first visible column bound to the field.
  void FocusColumnByField(TField* field);
  // The bookmark string of selected record index; empty outside the list.
  String SelectedBookmark(Integer index) const {
    return index >= 0 && index < FSelectedBookmarks->Count() ? FSelectedBookmarks->Strings(index) : String();
  }
  // Write what the grid shows (SaveAll: every row, else the selected ones) to
  // a worksheet or a page (dxGrExpt.cpp); a file that cannot be made raises.
  void SaveToXLS(const String& fileName, bool saveAll);
  void SaveToHTML(const String& fileName, bool saveAll);

  // The hooks of the data-aware control.
  TdxGridDataLink* GetDataLink() override { return FDataLink; }
  TDataSource* GetDataSource() override { return DataSource(); }
  bool GetDefaultFields() override { return FDefaultFields; }
  void ColumnFieldChanged(TdxDBTreeListColumn* column) override;
  void SetColumnGroupIndex(TdxDBTreeListColumn* column, Integer index) override;
  void UpdateColumnFields() override;
  Extended GetGroupSummaryValue(TdxTreeListNode* node) override;
  // The group whose items a grouped column shows: its SummaryGroupName, or the
  // default group for a column without a summary of its own.
  TdxDBGridSummaryGroup* FindSummaryGroup(TdxDBTreeListColumn* column);
  // The summaries computed again over the rows as they are; a record row
  // given first moves to the group rows its values belong to.
  void RecalculateSummaries(TdxDBGridNode* moved = nullptr);
  // The grouping built again from the columns' GroupIndex.
  void RebuildGrouping();
  // Records accumulated into the footers by the last calculation.
  Integer SummaryRecordCount() const { return FSummaryCount; }
  // Row footers and the footer.
  String GetRowFooterText(TdxTreeListNode* node, Integer column, Integer index) override;
  bool IsExistFooterCell(Integer column) override;
  bool IsExistRowFooter(TdxTreeListNode* node, Integer column, Integer footerIndex) override;
  bool HasRowFooterAtLevel(Integer level) override;
  void UpdateNodeIndexCache() override;
  // The group panel: its height for the grouped columns, the button of a
  // level (client coordinates), the grouped column under a point, and the
  // level a column dropped at x would take.
  Integer GetGroupPanelHeight() override;
  Integer GetGroupIndentWidth() override { return GroupColumnCount() * LevelIndent(); }
  TRect GroupButtonRect(Integer level);
  TdxDBTreeListColumn* GroupColumnAt(Integer x, Integer y);
  Integer GroupInsertIndex(Integer x);
  bool IsCustomizing() override;
  void DoDragOverHeader(TPoint point, Integer column, bool& accept) override;
  void CalcDropPosition(TPoint& point, void* drop, bool isBand, Integer draggedIndex, Integer sourceIndex) override;
  void EndColumnDrag(bool accept) override;
  void RenameSummaryItems(const String& oldName, const String& newName) override;
  void ClearGrouping() override;
  TdxTreeListColumn* CreateColumnEx(TClass columnClass, TComponent* owner) override;

  // Added virtual operations, in their order.
  virtual void DoEndDragGroupColumn(TdxDBTreeListColumn* column, Integer index, bool& allow);
  virtual void DoClearNodeData() { OnClearNodeData(this); }
  virtual void DoRefreshNodeData(TdxTreeListNode* node) { OnRefreshNodeData(this, node); }
  virtual void DoChangeNodeEx() { OnChangeNodeEx(this); }
  // A column of the class owned and attached by the grid, without a name.
  virtual TdxTreeListColumn* NewColumn(TClass columnClass);
  virtual void RebuildFieldIndexMap();
  // The link became active or inactive: the columns follow and the rows are read again.
  virtual void DataLinkActiveChanged(bool active);
  // Builds the nodes of the load-all mode (the window of the partial mode);
  // expandList: old record nodes sorted by key, reused where their record and
  // group come again, the others freed.
  virtual void ReloadAllNodes(std::vector<TdxDBGridNode*>* expandList = nullptr);
  // The dataset's current record moved: distance is how far the rows moved
  // on screen (minus the link's distance).
  virtual void DataLinkScrolled(Integer distance);
  virtual bool CanGroupColumn(TdxDBTreeListColumn* column);
  virtual void CreateDefaultColumns(TDataSet* dataSet, TComponent* owner);
  virtual TClass GetDefaultColumnClass();
  virtual TClass GetColumnClassForField(TField* field);
  // What the loading and editing code fills: the dataset changed, a record
  // changed, the grid's value is written back.
  virtual void DataLinkDataSetChanged() { DataSetChanged(); }
  virtual void DataLinkRecordChanged(TField* field) { RecordChanged(field); }
  virtual void DataLinkUpdateData() { UpdateData(); }
  // The open editor holds text the user changed and has not handed over yet.
  bool EditorTextChanged();
  // Frees the rows and reads them again with the field map.
  void RebuildNodes();
  void DataSetChanged();
  // The full refresh: the records read again, group rows and their expansion
  // kept, the top row and the selection brought back.
  void ReloadNodes();
  // The current record changed in place: its row is read again, no reload.
  void RefreshCurrentRecord();
  // A row read again from the current record; a group row gives way to its
  // record row of the current key.
  void RefreshNodeFromRecord(TdxTreeListNode*& node);
  void RecordChanged(TField* field);
  // A row for the record being inserted: before the focused record row, or
  // at the end of its group (atEnd); grouped fields take the group's values.
  void InsertRecordNode(bool atEnd);
  // Writes the editor's text into its field.
  void UpdateData();
  // The focused row follows the dataset's current record.
  void SyncFocusedNode();
  // Focuses the row of the current record, found by its key along the group path.
  void FocusNodeByKey();
  // Moves the dataset to newNode's record, by Locate on the key or by MoveBy
  // over the reading order; False (the error raised again) when that failed.
  bool MoveDataSetToNode(TdxTreeListNode* oldNode, TdxTreeListNode* newNode, bool useLocate, const Variant& key);
  // The partial-load mode's window of records around the current one.
  enum TdxPartialLoadDirection { plAround, plAfter, plBefore, plAll };
  void LoadPartialNodes(TdxPartialLoadDirection direction, Integer topRule, bool selectRange);
  // The records in the window of the partial mode.
  Integer PartialLoadWindow();
  bool BOFLoaded() const { return FBOFLoaded; }
  bool EOFLoaded() const { return FEOFLoaded; }
  // Records read by the last load of every record.
  Integer LoadedRecordCount() const { return FRecordCount; }
  // A row initialised from the current record: key, bookmark, cell texts and values.
  void InitRecordNode(TdxDBGridNode* node);
  // Among siblings (the roots for nullptr), the group row of value at a level:
  // found (True) or where it would go (index).
  bool FindGroupNode(TdxTreeListNode* parent, Integer level, const Variant& value, Integer& index,
                     Integer skipFront = 0);
  // Selection lists across reloads.
  void SaveSelection();
  void ClearSavedSelection();
  bool FindSelectedBookmark(const String& bookmark, Integer& index);
  // Batches grouping changes: the outermost end rebuilds the nodes when the
  // grouping changed and refreshes them otherwise.
  void BeginGroupingUpdate();
  void EndGroupingUpdate();
  // The dataset's fields changed: loaded rows are read again. True when the
  // link's own handling is to follow.
  bool DataLinkLayoutChanged();
  Integer GroupingLock() const { return FGroupingLock; }
  // The user's arrangement (panels shown, row heights, bands, columns,
  // grouping and sorting) under a key of the current user's registry or in
  // an INI file, whose section is IniSectionName or form name + "_" + grid
  // name. Loading a key or section that is not there changes nothing.
  void SaveToRegistry(const String& path);
  void LoadFromRegistry(const String& path);
  void SaveToIniFile(const String& fileName);
  void LoadFromIniFile(const String& fileName);
  // Store is a TCustomIniFile or a TRegIniFile; section is the base section.
  void StoreLayout(TObject* store, String section);
  void RestoreLayout(TObject* store, String section);

  // Overrides of the tree list.
  void LayoutChanged() override;
  void Loaded() override;
  void DestroyColumns() override;
  void AssignColumns(TCustomdxTreeListControl* source) override;
  void RemoveColumn(TdxTreeListColumn* column) override;
  void ResetAutoHeaderPanelHeight() override;
  // Rows sort only when every record has a row (load-all mode).
  bool IsMultiSort() override { return FGridOptionsEx.Contains(egoMultiSort) && !IsGridMode(); }
  bool IsAutoSort() override { return FGridOptionsEx.Contains(egoAutoSort) && IsLoadAllMode(); }
  void SetName(const String& newName) override;
  void SetParent(TWinControl* parent) override;
  void Dispatch(TMessage& message) override;

  // Rows, focus and scrolling over the link's buffer.
  TdxTreeListNode* CreateNode() override;
  String GetNodeString(TdxTreeListNode* node, Integer column) override;
  // What a record's cell shows: the column's kind maps its text (a check
  // column's value texts, say).
  String GetCellText(TdxTreeListNode* node, Integer column) override;
  Variant GetNodeValue(TdxTreeListNode* node, Integer column) override;
  String GetPreviewText(TdxTreeListNode* node) override;
  String GetCellHintText(TdxTreeListNode* node, Integer column) override;
  bool IsNewItemRowActive() override;
  bool GetEditReadOnly() override;
  String GetEditText() override;
  Integer GetIndicatorImage(TdxTreeListNode* node, bool selected) override;
  Integer GetVisibleRowCount() override;
  void GetVScrollInfo(Integer& min, Integer& max, Integer& page, Integer& pos) override;
  void CalcVisibleRowCounts() override;
  void UpdateScrollBars() override;
  bool UseCachedNodeHeight() override;
  bool KeepScrollBars() override;
  bool IsDragScroll() override;
  bool IsDblClickMode() override { return FGridOptions.Contains(egoDblClick); }
  void LayoutCalculated() override;
  bool IsFirstNode(TdxTreeListNode* node) override;
  bool IsLastVisibleNode(TdxTreeListNode* node) override;
  void BeginDataAccess(TdxTreeListNode* node) override;
  void EndDataAccess(TdxTreeListNode* node) override;
  // A selection bracket reports a focused record that changed inside it (OnChangeNodeEx).
  void BeginSelectionUpdate() override;
  void EndSelectionUpdate() override;
  bool FocusNode(TdxTreeListNode* node) override;
  void SetFocusedNodeAndColumn(TdxTreeListNode* node, Integer column, bool makeVisible) override;
  void SetFocusedRowIndex(Integer index) override;
  void DeletingNode(TdxTreeListNode* node, TdxTreeListNode* prior, bool relayout, bool isLast,
                    TdxTreeListNode* next) override;
  void ChangeTopVisibleNode(TdxTreeListNode* node) override;
  // Selection: bookmarks (with their rows outside grid mode), or rows by key.
  Integer GetSelectedCount() override;
  TdxTreeListNode* GetSelectedItem(Integer index) override;
  bool IsNodeSelected(TdxTreeListNode* node) override;
  void SetNodeSelected(TdxTreeListNode* node, bool value) override;
  bool CanNodeSelected(TdxTreeListNode* node) override;
  void ClearSelection() override;
  void InvalidateSelection() override;
  Integer CompareWithAnchor(TdxTreeListNode* node) override;
  void SetSelectionAnchor(TdxTreeListNode* node) override;
  void SelectNodes(TdxTreeListNode* node1, TdxTreeListNode* node2) override;
  void DoSelectedCountChange() override;
  void CopyAllToStrings(TStrings* strings) override;
  void CopySelectedToStrings(TStrings* strings) override;
  // In grid mode the search walks the dataset (wrapping at its ends).
  bool FindNodeByText(Integer column, const String& text, TdxTreeListNode*& node, Integer mode) override;
  // The in-place editor's questions and its edited text written into the field.
  void AssignEditValue(TdxTreeListNode* node, Integer column, const String& text) override;
  String GetEditMask() override;
  Integer GetEditMaxLength() override;
  bool IsValidChar(char ch) override;
  bool CanEditModify() override;
  bool CanShowEditor() override;
  void DoEditing(TdxTreeListNode* node, bool& allow) override;
  void CheckEditing(bool& allow) override;
  // Asks before deleting (egoConfirmDelete): False when the user cancels.
  virtual bool ConfirmDeleteRecords();
  // Deletes the focused row's record; nothing when the dataset cannot be moved there.
  void DeleteFocusedRecord(TdxTreeListNode* node);
  // Deletes every selected record (group rows skipped), the current record kept when it stays.
  void DeleteSelection();
  TAlignment GetCellAlignment(TdxTreeListNode* node, Integer column) override;
  bool IsCustomDrawCell(TdxTreeListNode* node, Integer column) override;
  void DoCustomDrawCell(TCanvas* canvas, const TRect& rect, TdxTreeListNode* node, Integer column, bool selected,
                        bool focused, bool newItemRow, String& text, TColor& color, TFont* font,
                        TAlignment& alignment, bool& done) override;
  TColor GetGridLineColor() override;
  void HideColumnHeader(Integer column) override;
  void ShowColumnHeader(Integer visibleBand, Integer row, Integer column, Integer col) override;
  bool GetMultiSort(Integer column) override;
  // OnColumnSorting may refuse a column its sort.
  virtual bool DoColumnSorting(TdxDBTreeListColumn* column);
  void DoColumnClick(TdxTreeListColumn* column) override;
  bool IsGroupNode(TdxTreeListNode* node) override { return node && node->HasChildren(); }
  Variant GetNodeSortValue(TdxTreeListNode* node, Integer column) override;
  void GetNodeSortValues(TdxTreeListNode* const* nodes, size_t count, Integer column, TdxSortValue* values) override;
  void ColumnSortedChanged(TdxTreeListColumn* column) override;
  void SortingChanged() override;
  void ClearSorting() override;
  Integer CompareNodesTieBreak(TdxTreeListNode* node1, TdxTreeListNode* node2) override;
  void GetNodeTieKeys(TdxTreeListNode* const* nodes, size_t count, std::uint64_t* keys, Byte* kinds) override;
  // The first sorted column that is not grouped (with multi-sort the first of
  // the sorted list); nullptr when none.
  TdxDBTreeListColumn* SortColumn();
  // Actions the data link answers.
  bool ExecuteAction(TBasicAction* action);
  bool UpdateAction(TBasicAction* action);

  TAddGroupColumnEvent OnAddGroupColumn;
  TdxDBGridBackgroundDrawEvent OnBackgroundDrawEvent;
  TNotifyEvent OnChangeNodeEx;
  TNotifyEvent OnClearNodeData;
  TdxDBTreeListColumnSorting OnColumnSorting;
  TEndDragGroupColumn OnEndDragGroupColumn;
  TdxGetPreviewTextEvent OnGetPreviewText;
  TTLExpandedEvent OnRefreshNodeData;
  TNotifyEvent OnReloadGroupList;
  TCustomDrawEvent OnCustomDraw;
  // Text added after a group row's summaries (not published).
  TdxGetPreviewTextEvent OnGetGroupText;
  TShowColumnEvent OnShowColumn;
  THideColumnEvent OnHideColumn;
  // Told while an export walks the dataset (grid mode: it fetches the records the grid has not
  // read), every thousand rows, and once with Done when the walk ends, whole or not.
  TdxExportProgressEvent OnExportProgress;

protected:
  void Notification(TComponent* component, TOperation operation) override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void KeyDown(Word& key, TShiftState shift) override;
  // The grid's keys in grid mode and the other modes; True when the key is handled.
  bool CommonKey(Word& key, TShiftState shift);
  bool GridModeKey(Word& key, TShiftState shift);
  bool LoadedModeKey(Word& key, TShiftState shift);
  // Grid mode: the dataset moved by rows (or to its end or start) and the
  // records from the anchor's to the new current one selected.
  void ExtendSelection(Integer rows, bool toEnd, bool forward);
  // Grid mode: the records from the anchor's to the current one join the selection.
  void SelectToCurrentRecord();
  // The visible columns' texts of the dataset's current record, as a copied line.
  String CurrentRecordText();
  // Runs walk over the dataset with its controls disabled; the current record
  // comes back when it still exists.
  void WalkDataSet(const std::function<void(TDataSet*)>& walk);
  // The grid-mode scroll messages.
  void WMVScroll(TMessage& message);
  void WMHScroll(TMessage& message);
  void CMExit(TMessage& message);
  // The grid takes the focus before it scrolls; False when it could not. The
  // wheel over a grid without the focus scrolls it and leaves the focus where it is.
  bool TakeFocusForScroll();
  bool FWheeling = false;
  // Makes the root nodes the link's buffer rows, one per record it holds.
  void SyncGridRows();
  // The row height of grid mode: every row is as high as the focused one.
  Integer GridRowHeight();
  // Runs read with the link's active record on the node's buffer row; False
  // (nothing read) for a node without a row.
  bool WithRowActive(TdxTreeListNode* node, const std::function<void()>& read);
  // Forgets the edited cell and shows the editor again with the field's text.
  void ReshowEditor();
  // The focused field's text as its column gives it to the editor.
  String FocusedFieldEditText();
  // The focused record's state that OnChangeNodeEx reports changes of: the
  // check fires it when the state differs from the one last taken.
  void TakeChangeState(Variant& key, Integer& level, bool& selected);
  void CheckChangeNodeEx();
  // Puts a column into the grouped-columns list at a level (False when it may
  // not be grouped), or takes the column of a level out.
  bool GroupColumn(Integer index, TdxDBTreeListColumn* column);
  void UngroupColumn(Integer index);
  // After loading without multi-sort only the first sorted ungrouped column keeps its sort.
  void KeepFirstSortedColumn();
  // The group panel drawn, and its drags (headers over it, buttons off it).
  void DrawGroupPanel(TCanvas* canvas, const TRect& rect, HBRUSH brush) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  // Slides the rows down (showing) or up (hiding) by the panel's height.
  void SlideGroupPanel(bool showing);
  // Each drawn frame of the slide.
  virtual void GroupPanelFrameDrawn(Integer frame) {}
  bool GroupPanelContains(TPoint client);
  // The summary sources of each group level and of the footers, resolved for one pass.
  struct TSummarySource {
    TdxDBTreeListColumn* Column = nullptr;
    TdxSummaryType Type = cstNone;
    TField* Field = nullptr;
    Integer NodeColumn = -1;
    TdxDBGridSummaryItem* Item = nullptr;
  };
  struct TLevelSummaries {
    TSummarySource Own;
    TdxDBGridSummaryGroup* Group = nullptr;
    std::vector<TSummarySource> Items;
  };
  std::vector<TLevelSummaries> FLevelSummaries;
  std::vector<TSummarySource> FFooterSummaries;
  Integer FSummaryCount = 0;
  // Row footers: per level, per column the item of the level's group shown there (-1: none).
  std::vector<std::vector<Integer>> FRowFooterMap;
  long double SummaryValueOf(const TSummarySource& source, TdxDBGridNode* record, bool fromDataSet);
  void ResolveSummarySources();
  void ResetFooterSummaries();
  // Group rows of a level ordered by their summaries where the column asks.
  void SortGroupsBySummary();
  // The innermost group row of a record, found or made level by level:
  // valueOf gives a level's value, fill makes a new group row stand for the record.
  TdxTreeListNode* GroupPath(Integer rootSkip, const std::function<Variant(Integer)>& valueOf,
                             const std::function<void(TdxDBGridNode*, Integer)>& fill);
  // The same from a record row's own values (the root level past rootSkip rows).
  TdxTreeListNode* GroupPathOfRow(TdxDBGridNode* record, Integer rootSkip);
  // Group rows give way: their records go to the top level.
  void FlattenNodes();
  void RebuildRowFooterMap();
  // A group button pressed in the group panel and whether it is dragged.
  TdxDBTreeListColumn* FGroupButtonPressed = nullptr;
  TPoint FGroupPressPos{};
  bool FGroupButtonDragging = false;
  // The grouping state of the load-all mode: group summaries forgotten.
  void ResetGroupingState();
  // Summaries: the sources resolved and the values reset before a pass, one
  // record (the current one, or a record row) added to its group rows and to
  // the footers, and the finishing after the pass.
  virtual void BeginSummaries();
  virtual void AddRecordSummaries(TdxDBGridNode* record, bool fromDataSet);
  virtual void FinishSummaries(bool countsKnown);
  // The regroup of the load-all mode without reading the dataset.
  virtual void RegroupNodes();
  // Frees a row and the group rows its going leaves empty.
  void FreeNodeAndEmptyGroups(TdxTreeListNode* node);
  // The node's selection is taken again from the saved lists.
  void ReselectNode(TdxDBGridNode* node, bool atFront);
  void LoadAllRecords(std::vector<TdxDBGridNode*>* expandList);
  void RestorePartialPosition(const String& bookmark, bool bof, bool eof, Integer activeRow);
  // After a walk with the controls disabled: the record of mark made current again at
  // place of the dataset's ring, where it was before, so that grid mode keeps its top row.
  static void PutRecordBackInPlace(TDataSet* ds, const TBookmark& mark, Integer place);
  // Each group row stands for its first record.
  void TakeFirstChildKeys();
  // Selected rows are remembered by bookmark (else by key).
  bool BookmarksInUse() const;
  // A row joins the selection of key mode (kept in address order).
  void AddSelectedNode(TdxDBGridNode* node);
  // A loaded row's cell text: a group row's caption, value and summaries.
  String GetLoadedNodeString(TdxTreeListNode* node, Integer column);
  void SetNodeString(TdxTreeListNode* node, Integer column, const String& text) override;
  void ColumnMoved(Integer fromIndex, Integer toIndex) override;
  void DeleteNodeColumnText(TdxTreeListNode* node, Integer columnIndex) override;
  // The summaries a group row shows after its value.
  virtual String GetGroupSummaryText(TdxDBGridNode* node);
  // The entry of a loaded row in the selected list; -1 when not selected.
  Integer IndexOfSelectedNode(TdxTreeListNode* node);
  void RemoveDuplicateBookmarks();
  // An old record row of the current key under parent, taken out of expandList.
  TdxDBGridNode* TakeReusableNode(std::vector<TdxDBGridNode*>& expandList, std::vector<char>& taken,
                                  TdxTreeListNode* parent);
  // A new group row keeps its column's text and value of the record that made it.
  void InitGroupNodeCells(TdxDBGridNode* group, TdxDBTreeListColumn* column, TField* field);
  // A row refreshed in place goes to its place in the order and the groups.
  virtual void ResortNode(TdxTreeListNode* node);
  // The bookmark of the selection anchor.
  String FAnchorBookmark;
  // The dataset moved under loaded rows: the partial window follows, the focus too.
  void LoadedRowsScrolled(Integer distance);
  void GridRowsScrolled(Integer distance);
  void RestoreSavedSelection();
  // The focused record becomes the only selected one.
  void SyncSelectionToFocus();
  // Focusing a loaded row moves the dataset to its record first; False keeps the focus.
  bool MoveToFocusedRecord(TdxTreeListNode*& node);
  void NotifyPartialLoaded(TdxDBGridNode* node, bool atFront, bool selectRange, TDataSet* ds,
                           const String& rangeFrom, const String& rangeTo, TdxPartialLoadDirection direction);

  bool FLoading = false;
  bool FLayoutChanging = false;
  // Lets the layout destroy the columns that follow the fields.
  bool FDestroyingDefaultColumns = false;
  TdxGridDataLink* FDataLink = nullptr;
  String FKeyField;
  TField* FKeyFieldRef = nullptr;
  bool FPartialLoad = false;
  Integer FPartialLoadBufferCount = 100;
  String FPreviewFieldName;
  TField* FPreviewField = nullptr;
  Integer FPreviewMaxLength = 0;
  bool FUseBookmarks = true;
  std::vector<TdxDBTreeListColumn*> FGroupColumns;
  Integer FGroupingLock = 0;
  TdxDBGridSummaryGroups* FSummaryGroups = nullptr;
  String FSummarySeparator;
  TStringList* FSelectedBookmarks = nullptr;
  TColor FGroupPanelColor = clBtnShadow;
  TColor FGroupPanelFontColor = clBtnFace;
  bool FShowGroupPanel = false;
  String FIniFileName;
  String FIniSectionName;
  String FRegistryPath;
  String FParentFormName;
  TdxDBGridOptions FGridOptions;
  TdxDBGridOptionsEx FGridOptionsEx;
  bool FDefaultFields = false;
  // Loading and focus state.
  bool FLocating = false;
  bool FMovingDataSet = false;
  bool FSyncing = false;
  bool FInDataSetChanged = false;
  bool FSkipSmartRefresh = false;
  bool FRegroupPending = false;
  bool FLayoutDirty = false;
  bool FUpdatingScrollBars = false;
  bool FRowCountsFresh = false;
  TdxTreeListNode* FEditNode = nullptr;
  Variant FEditKey;
  bool FBOFLoaded = false;
  bool FEOFLoaded = false;
  Integer FPartialLoadLock = 0;
  Variant FTopKey;
  Integer FTopLevel = 0;
  Integer FRecordCount = 0;
  // The grouping-update bracket: the grouped fields when it opened, and whether
  // the grid was in grid mode then.
  std::vector<String> FGroupingSnapshot;
  bool FGroupingFromGridMode = false;
  // The grouping is being re-applied from the columns' levels.
  bool FRegrouping = false;
  // Bookmarks and keys of the selection, kept across a reload.
  TStringList* FSavedBookmarks = nullptr;
  std::vector<Variant> FSavedKeys;
  // The one-entry cache of FindSelectedBookmark.
  String FLastFoundBookmark;
  bool FLastFoundResult = false;
  Integer FLastFoundIndex = -1;
  void SelectedBookmarksChanged(TObject* sender);
  Integer FLastRecordColumn = -1;
  std::vector<TdxTreeListNode*> FFocusGuard;
  // The active record the rows were last shown with (-1: none yet).
  Integer FShownActiveRecord = -1;
  // Nesting of BeginDataAccess and the active record it put back.
  Integer FDataAccessLock = 0;
  // The text the editor was last given.
  String FLastEditText;
  Integer FSavedActiveRecord = 0;
  // The focused record's state as last reported by OnChangeNodeEx.
  Variant FChangeKey;
  Integer FChangeLevel = -1;
  bool FChangeSelected = false;
};

class TdxDBGrid : public TCustomdxDBGrid {
  DECLARE_CLASS(TdxDBGrid, TCustomdxDBGrid)
  explicit TdxDBGrid(TComponent* owner) : TCustomdxDBGrid(owner) {}
};

// ---------------------------------------------------------------------------
// The column class chosen per field type: 22 types (ftUnknown .. ftTypedBinary)
// and lookup fields, each with the priority of the class that put it there.
struct TdxFieldColumnClass {
  TClass ColumnClass = nullptr;
  Integer Priority = 0;
};
// Answers the class a column kind offers for a field type (lookup: lookup fields).
using TdxFieldColumnClassProc = std::function<TdxFieldColumnClass(TFieldType fieldType, bool lookup)>;
// Offers every entry to proc; an answer stays when its priority is higher.
void RegisterFieldColumnClasses(const TdxFieldColumnClassProc& proc);
// Every entry back to (TdxDBGridColumn, 0).
void ResetFieldColumnClasses();
TdxFieldColumnClass GetFieldColumnClass(TFieldType fieldType, bool lookup);

// Registers the grid's classes for streaming and loads its texts.
void RegisterDBGridClasses();
