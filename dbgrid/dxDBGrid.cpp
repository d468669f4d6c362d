/*
 * Holds the core of a tree list grid bound to a dataset: options, columns, grouping, summary
 * groups and the data link through which dataset events reach the grid. Columns name their fields,
 * and LayoutChanged turns the names into a map of field positions kept by the link. Changes of
 * grouping run between BeginGroupingUpdate and EndGroupingUpdate, whose outermost end decides
 * whether rows are rebuilt or read again. Flags such as FLoading, FLayoutChanging and
 * FFreeingField keep these paths from starting one another at the wrong moment. Fields may be
 * freed while the grid lives, so Notification drops references to them by address.
 */
#include "dbgrid/dxDBGrid.h"

#include "platform/Forms.h"
#include "platform/Resources.h"

#include <algorithm>
#include <array>

// ---------------------------------------------------------------------------
// Unit texts, summary formats and the column class table.

namespace {

constexpr Integer kFieldTypeEntries = ftTypedBinary + 1;
// The 22 field types and, last, the lookup entry.
std::array<TdxFieldColumnClass, kFieldTypeEntries + 1>& FieldColumnClasses() {
  static std::array<TdxFieldColumnClass, kFieldTypeEntries + 1> table = [] {
    std::array<TdxFieldColumnClass, kFieldTypeEntries + 1> t{};
    // Starts at 1, so entry 0 and the lookup entry at the end have no class until one is
    // registered. GetColumnClassForField falls back to the default class for them.
    for (Integer i = 1; i < kFieldTypeEntries; i++) t[static_cast<size_t>(i)].ColumnClass = TdxDBGridColumn::StaticClass();
    return t;
  }();
  return table;
}

// The live grids; made by the first grid and freed with the last.
std::vector<TCustomdxDBGrid*>* gLiveGrids = nullptr;

// LiveGrids returns a reference, so with no grid alive it needs an empty list that outlives the
// call.
const std::vector<TCustomdxDBGrid*>& NoGrids() {
  static const std::vector<TCustomdxDBGrid*> none;
  return none;
}

}  // namespace

// The strings are loaded on the first call and kept. RegisterDBGridClasses and the grid's
// constructor call this just to have them loaded by then.
const TdxDBGridTexts& dxDBGridTexts() {
  static const TdxDBGridTexts texts{LoadStr(dxSConfirmCaption), LoadStr(dxSDeleteRecord), LoadStr(dxSDeleteRecords),
                                    LoadStr(dxSGroupPanelHint)};
  return texts;
}

void RegisterDBGridClasses() {
  RegisterClasses({TdxDBTreeListColumn::StaticClass(), TdxDBTreeListMaskColumn::StaticClass(), TdxDBGridColumn::StaticClass(),
                   TdxDBGridMaskColumn::StaticClass(), TdxDBGrid::StaticClass()});
  dxDBGridTexts();
}

// Asks proc once per table entry; the lookup entry is asked for as ftUnknown with lookup set. An
// offer needs a class and a strictly higher priority. After a reset the entries have priority 0,
// so an offer of 0 changes nothing, 1 replaces the entry, and a second offer of 1 loses to the
// first.
void RegisterFieldColumnClasses(const TdxFieldColumnClassProc& proc) {
  auto& table = FieldColumnClasses();
  for (Integer i = 0; i <= kFieldTypeEntries; i++) {
    bool lookup = i == kFieldTypeEntries;
    TdxFieldColumnClass offered = proc(lookup ? ftUnknown : static_cast<TFieldType>(i), lookup);
    TdxFieldColumnClass& entry = table[static_cast<size_t>(i)];
    if (offered.ColumnClass && offered.Priority > entry.Priority) entry = offered;
  }
}

void ResetFieldColumnClasses() {
  // Unlike the table's first state, this gives ftUnknown and the lookup entry the plain column
  // class too.
  for (TdxFieldColumnClass& entry : FieldColumnClasses()) entry = TdxFieldColumnClass{TdxDBGridColumn::StaticClass(), 0};
}

TdxFieldColumnClass GetFieldColumnClass(TFieldType fieldType, bool lookup) {
  if (lookup) return FieldColumnClasses()[kFieldTypeEntries];
  // A type outside the table gives an entry without a class, not an error; the caller has to test
  // ColumnClass.
  if (fieldType < 0 || fieldType >= kFieldTypeEntries) return TdxFieldColumnClass{};
  return FieldColumnClasses()[static_cast<size_t>(fieldType)];
}

// Turns a summary value into text. An empty format takes the built-in one: 12.5 as a sum gives
// SUM=12.50 in brackets on a group row and plain 12.50 in the footer, with the locale's decimal
// sign. Date and time fields go through the date functions instead, except for a count, which
// stays a number whatever the field is.
String FormatSummaryValue(TdxSummaryType summaryType, const String& format, TFieldType fieldType, bool footer,
                          Extended value) {
  // Group row and footer formats, and the prefixes of date summaries, by summary type.
  static const char* const formats[][2] = {{"", ""},
                                           {"(SUM=0.00)", "0.00"},
                                           {"(MIN=0.00)", "MIN=0.00"},
                                           {"(MAX=0.00)", "MAX=0.00"},
                                           {"(COUNT=0)", "0"},
                                           {"(AVG=0.00)", "AVG=0.00"}};
  static const char* const datePrefixes[][2] = {
      {"", ""}, {"(SUM=", ""}, {"(MIN=", "MIN="}, {"(MAX=", "MAX="}, {"", ""}, {"(AVG=", "AVG="}};
  if (summaryType == cstNone) return String();
  // The summary type is the row index of both tables, so their rows must stay in the order of the
  // enumeration, and a new type needs a row in each.
  const size_t t = static_cast<size_t>(summaryType), f = footer ? 1 : 0;
  if (summaryType != cstCount && (fieldType == ftDate || fieldType == ftTime || fieldType == ftDateTime)) {
    // For dates a format given by the user is not a pattern but a prefix put before the text. The
    // closing bracket belongs to the built-in group row prefix, so it is added just when that
    // prefix is used.
    String prefix = format.empty() ? String(datePrefixes[t][f]) : format;
    String suffix = format.empty() && !footer ? ")" : "";
    String text = fieldType == ftDate ? DateToStr(value) : fieldType == ftTime ? TimeToStr(value) : DateTimeToStr(value);
    return prefix + text + suffix;
  }
  return FormatFloat(format.empty() ? String(formats[t][f]) : format, value);
}

// ---------------------------------------------------------------------------
// Summary groups.

IMPLEMENT_CLASS(TdxDBGridSummaryItem, p) {
  using T = TdxDBGridSummaryItem;
  p.Prop("ColumnName", &T::ColumnName, &T::SetColumnName);
  p.Prop("SummaryField", &T::SummaryField, &T::SetSummaryField);
  p.Prop("SummaryFormat", &T::SummaryFormat, &T::SetSummaryFormat);
  p.Prop("SummaryType", &T::SummaryType, &T::SetSummaryType).Default(cstNone);
  p.Prop("OnSummary", &T::OnSummary, &T::OnSummary);
}

void TdxDBGridSummaryItem::Assign(TPersistent* source) {
  auto* item = dynamic_cast<TdxDBGridSummaryItem*>(source);
  if (!item) {
    TCollectionItem::Assign(source);
    return;
  }
  // One change for the whole copy.
  TCollection* collection = Collection();
  if (collection) collection->BeginUpdate();
  try {
    SetColumnName(item->FColumnName);
    SetSummaryType(item->FSummaryType);
    SetSummaryField(item->FSummaryField);
    SetSummaryFormat(item->FSummaryFormat);
    OnSummary = item->OnSummary;
  } catch (...) {
    // The lock must be given back on this path as well, or the collection would stay in its update
    // and report no further changes.
    if (collection) collection->EndUpdate();
    throw;
  }
  if (collection) collection->EndUpdate();
}

void TdxDBGridSummaryItem::SetColumnName(const String& value) {
  if (value == FColumnName) return;
  FColumnName = value;
  Changed(false);
}

void TdxDBGridSummaryItem::SetSummaryType(TdxSummaryType value) {
  if (value == FSummaryType) return;
  FSummaryType = value;
  Changed(false);
}

void TdxDBGridSummaryItem::SetSummaryField(const String& value) {
  if (value == FSummaryField) return;
  FSummaryField = value;
  Changed(false);
}

void TdxDBGridSummaryItem::SetSummaryFormat(const String& value) {
  if (value == FSummaryFormat) return;
  FSummaryFormat = value;
  Changed(false);
}

IMPLEMENT_CLASS(TdxDBGridSummaryItems, p) {}

// Climbs from the items to their group, to the collection of groups and to the grid. The result is
// null when a step is missing, for example for a group that belongs to no collection.
TCustomdxDBGrid* TdxDBGridSummaryItems::Grid() {
  auto* group = dynamic_cast<TdxDBGridSummaryGroup*>(Owner());
  auto* groups = group ? dynamic_cast<TdxDBGridSummaryGroups*>(group->Collection()) : nullptr;
  return groups ? groups->Grid() : nullptr;
}

// A changed item can alter the summary texts, so the stored node heights are dropped before the
// layout is made again. A grid being read or destroyed is left alone.
void TdxDBGridSummaryItems::Update(TCollectionItem*) {
  TCustomdxDBGrid* grid = Grid();
  if (!grid || grid->IsLoading() || grid->IsDestroying()) return;
  grid->ClearNodeHeights();
  grid->RefreshLayout();
}

IMPLEMENT_CLASS(TdxDBGridSummaryGroup, p) {
  using T = TdxDBGridSummaryGroup;
  p.Prop("BeginSummaryText", &T::BeginSummaryText, &T::SetBeginSummaryText);
  p.Prop("DefaultGroup", &T::DefaultGroup, &T::SetDefaultGroup).Default(false);
  p.Prop("EndSummaryText", &T::EndSummaryText, &T::SetEndSummaryText);
  p.Prop("Name", &T::Name, &T::SetName);
  p.Prop("SummaryItems", &T::SummaryItems, &T::SetSummaryItems);
}

// The group owns its item collection and deletes it in the destructor; SummaryItems hands out a
// pointer that lives as long as the group.
TdxDBGridSummaryGroup::TdxDBGridSummaryGroup(TCollection* collection)
    : TCollectionItem(collection), FSummaryItems(new TdxDBGridSummaryItems(this)) {}

TdxDBGridSummaryGroup::~TdxDBGridSummaryGroup() { delete FSummaryItems; }

void TdxDBGridSummaryGroup::Assign(TPersistent* source) {
  auto* group = dynamic_cast<TdxDBGridSummaryGroup*>(source);
  if (!group) {
    TCollectionItem::Assign(source);
    return;
  }
  FName = group->FName;
  FBeginSummaryText = group->FBeginSummaryText;
  FEndSummaryText = group->FEndSummaryText;
  FDefaultGroup = group->FDefaultGroup;
  FSummaryItems->BeginUpdate();
  try {
    FSummaryItems->Assign(group->FSummaryItems);
  } catch (...) {
    FSummaryItems->EndUpdate();
    throw;
  }
  FSummaryItems->EndUpdate();
}

// Keeps at most one default group: the flag is cleared in the entire collection and then set here.
// The others are written directly, so the collection reports one change, not one per group.
// FindSummaryGroup takes the first default group it meets.
void TdxDBGridSummaryGroup::SetDefaultGroup(bool value) {
  if (value == FDefaultGroup) return;
  if (value && Collection())
    for (Integer i = 0; i < Collection()->Count(); i++)
      static_cast<TdxDBGridSummaryGroup*>(Collection()->Items(i))->FDefaultGroup = false;
  FDefaultGroup = value;
  Changed(false);
}

// A name must not be empty and must differ from the other groups' names, since columns refer to
// their group by name. The test for an unchanged value comes first, so setting an empty name on a
// group that has none yet raises no error.
void TdxDBGridSummaryGroup::SetName(const String& value) {
  if (value == FName) return;
  if (value.empty()) TreeListError("invalidate group name !");
  if (Collection())
    for (Integer i = 0; i < Collection()->Count(); i++) {
      auto* other = static_cast<TdxDBGridSummaryGroup*>(Collection()->Items(i));
      if (other != this && other->FName == value) TreeListError("invalidate group name duplicate!");
    }
  FName = value;
  OnNameChanged(this);
}

IMPLEMENT_CLASS(TdxDBGridSummaryGroups, p) {}

TdxDBGridSummaryGroups::TdxDBGridSummaryGroups(TCustomdxDBGrid* grid)
    : TCollection(TdxDBGridSummaryGroup::StaticClass()), FGrid(grid) {}

TPersistent* TdxDBGridSummaryGroups::GetOwner() { return FGrid; }

void TdxDBGridSummaryGroups::Update(TCollectionItem*) {
  if (!FGrid || FGrid->IsLoading() || FGrid->IsDestroying() || FGrid->IsGridLoading()) return;
  // A group being made tells of itself before it is one.
  for (Integer i = 0; i < Count(); i++)
    if (!dynamic_cast<TdxDBGridSummaryGroup*>(TCollection::Items(i))) return;
  // Grid mode needs just new heights and a new layout; in the other modes the group rows carry the
  // summaries, so the grouping is built again.
  if (FGrid->IsGridMode()) {
    FGrid->ClearNodeHeights();
    FGrid->RefreshLayout();
  } else {
    FGrid->RebuildGrouping();
  }
}

// ---------------------------------------------------------------------------
// The data link.

TdxGridDataLink::TdxGridDataLink(TCustomdxDBGrid* grid) : FGrid(grid) { SetVisualControl(true); }

TdxGridDataLink::~TdxGridDataLink() { ClearFieldMap(); }

// Appends one map entry whether or not the field is found: a missing field, or one being freed, is
// stored as -1. That keeps positions in the map equal to column indexes. The notification request
// lets the grid's Notification unbind the field when it goes.
bool TdxGridDataLink::AddField(const String& fieldName) {
  Integer index = -1;
  if (TDataSet* ds = DataSet())
    if (TField* field = ds->FindField(fieldName); field && static_cast<TComponent*>(field) != FGrid->FreeingField()) {
      index = field->Index();
      field->FreeNotification(FGrid);
    }
  FFieldMap.push_back(index);
  return true;
}

// Swapping with an empty vector gives the memory back as well, which clear alone need not do.
void TdxGridDataLink::ClearFieldMap() { std::vector<Integer>().swap(FFieldMap); }

Integer TdxGridDataLink::FieldIndex(Integer index) const {
  return index >= 0 && index < FieldCount() ? FFieldMap[static_cast<size_t>(index)] : -1;
}

// Goes from map position to field position to field. The stored position is tested against the
// present field count, as the dataset may have lost fields since the map was built.
TField* TdxGridDataLink::GetField(Integer index) const {
  Integer at = FieldIndex(index);
  TDataSet* ds = DataSet();
  if (at < 0 || !ds || at >= ds->FieldCount()) return nullptr;
  return ds->Fields()->Fields(at);
}

// With an edit noted in the link, the record is shown again from the dataset and RecordChanged
// clears the flag. Without one, the dataset's own edit is cancelled.
void TdxGridDataLink::Reset() {
  if (FModified) RecordChanged(nullptr);
  else if (TDataSet* ds = DataSet()) ds->Cancel();
}

void TdxGridDataLink::ActiveChanged() { FGrid->DataLinkActiveChanged(Active()); }

void TdxGridDataLink::DataSetChanged() {
  FGrid->DataLinkDataSetChanged();
  FModified = false;
}

void TdxGridDataLink::DataSetScrolled(Integer distance) { FGrid->DataLinkScrolled(-distance); }

// The caller's field pointer is the answer: it is set to null when the focus has really arrived in
// the grid, and otherwise left for another control to take. The column may be focused even when
// the window cannot be. With row select there is no single column to go to, so the field stays
// untouched.
void TdxGridDataLink::FocusControl(TField*& field) {
  if (!field || !FGrid->Options().Contains(egoCanNavigation)) return;
  if (!FGrid->IsGridMode()) {
    // The focus may be on a group row, which is no record. Going down through the first children
    // reaches a row without children, whose cells can be edited.
    if (TdxTreeListNode* node = FGrid->FocusedNode()) {
      while (node->Count() > 0) node = node->Items(0);
      node->SetFocused(true);
      node->MakeVisible();
    }
  }
  if (FGrid->Options().Contains(egoRowSelect)) return;
  FGrid->FocusColumnByField(field);
  if (!FGrid->ComponentState().Contains(csDesigning) && FGrid->CanFocus()) {
    FGrid->SetFocus();
    if (FGrid->IsFocusInside()) {
      field = nullptr;
      FGrid->ShowFocusedEditor();
    }
  }
}

void TdxGridDataLink::LayoutChanged() {
  // The columns follow the fields; loaded rows are read again with them.
  if (FGrid->DataLinkLayoutChanged()) TDataLink::LayoutChanged();
}

void TdxGridDataLink::RecordChanged(TField* field) {
  FGrid->DataLinkRecordChanged(field);
  FModified = false;
}

void TdxGridDataLink::UpdateData() {
  // Text being typed is an edit as well: a post or a run from elsewhere (a
  // navigator's button) takes it.
  if (!FModified && !FGrid->EditorTextChanged()) return;
  // The flag is cleared after the write, so it is still set when the write throws, and the next
  // UpdateData tries again.
  FGrid->DataLinkUpdateData();
  FModified = false;
}

// ---------------------------------------------------------------------------
// The data-aware control.

IMPLEMENT_CLASS(TCustomdxDBTreeListControl, p) {}

TCustomdxDBTreeListControl::TCustomdxDBTreeListControl(TComponent* owner) : TCustomdxTreeListControl(owner) {}

void TCustomdxDBTreeListControl::SetGrIndicatorWidth(Integer value) {
  // Clamped before the comparison: setting 5 on a grid that has 12 becomes 12 and causes no new
  // layout.
  value = std::clamp<Integer>(value, 12, dxMaxItemWidth);
  if (value == FGrIndicatorWidth) return;
  FGrIndicatorWidth = value;
  ClearNodeHeights();
  RefreshLayout();
}

// Returns the first match, without regard to case, so of two columns on one field the one with the
// lower index is found.
TdxDBTreeListColumn* TCustomdxDBTreeListControl::FindColumnByFieldName(const String& fieldName) const {
  for (Integer i = 0; i < ColumnCount(); i++)
    if (auto* column = DBColumns(i); column && AnsiCompareText(column->FieldName(), fieldName) == 0) return column;
  return nullptr;
}

TdxTreeListColumn* TCustomdxDBTreeListControl::CreateColumn(TClass columnClass) {
  return CreateColumnEx(columnClass, this);
}

TdxTreeListColumn* TCustomdxDBTreeListControl::CreateColumnEx(TClass columnClass, TComponent* owner) {
  return TCustomdxTreeListControl::CreateColumn(columnClass, owner);
}

bool TCustomdxDBTreeListControl::IsCustomDrawFooter(TdxTreeListNode* node, Integer column, Integer footerIndex) {
  if (TCustomdxTreeListControl::IsCustomDrawFooter(node, column, footerIndex)) return true;
  TdxDBTreeListColumn* c = DBColumns(column);
  // Must agree with DoCustomDrawFooter, which calls the column's own event under the same
  // condition, footer index -1.
  return footerIndex == -1 && c && c->OnDrawSummaryFooter.Assigned();
}

void TCustomdxDBTreeListControl::DoCustomDrawFooter(TCanvas* canvas, const TRect& rect, TdxTreeListNode* node,
                                                    Integer column, Integer footerIndex, String& text, TColor& color,
                                                    TFont* font, TAlignment& alignment, bool& done) {
  TdxDBTreeListColumn* c = DBColumns(column);
  // The column's handler comes before the control's. Text, colour and alignment are passed by
  // reference, so the control's drawing starts from the handler's changes; with done set it does
  // not run at all.
  if (footerIndex == -1 && c) c->OnDrawSummaryFooter(c, canvas, rect, text, alignment, font, color, done);
  if (!done)
    TCustomdxTreeListControl::DoCustomDrawFooter(canvas, rect, node, column, footerIndex, text, color, font, alignment,
                                                 done);
}

bool TCustomdxDBTreeListControl::IsCustomDrawColumnHeader(Integer column) {
  TdxDBTreeListColumn* c = DBColumns(column);
  return (c && c->OnCustomDrawHeader.Assigned()) || TCustomdxTreeListControl::IsCustomDrawColumnHeader(column);
}

void TCustomdxDBTreeListControl::DoCustomDrawColumnHeader(Integer column, TCanvas* canvas, const TRect& rect,
                                                          String& text, TColor& color, TFont* font,
                                                          TAlignment& alignment, TdxTreeListColumnSort& sorted,
                                                          bool& done) {
  if (TdxDBTreeListColumn* c = DBColumns(column))
    c->OnCustomDrawHeader(c, c, canvas, rect, text, color, font, alignment, sorted, done);
  if (!done)
    TCustomdxTreeListControl::DoCustomDrawColumnHeader(column, canvas, rect, text, color, font, alignment, sorted,
                                                       done);
}

TColor TCustomdxDBTreeListControl::GetEditColor() {
  TColor color = TCustomdxTreeListControl::GetEditColor();
  Integer focused = FocusedAbsoluteColumn();
  // The handler changes the colour through the reference. The column it gets is null when no
  // column has the focus.
  OnGetEditColor(this, FocusedNode(), color, focused >= 0 ? Columns(focused) : nullptr);
  return color;
}

// ---------------------------------------------------------------------------
// The grid.

IMPLEMENT_CLASS(TCustomdxDBGrid, p) {}

TCustomdxDBGrid::TCustomdxDBGrid(TComponent* owner)
    : TCustomdxDBTreeListControl(owner),
      FGridOptions(TdxDBGridOptions::FromInt(dxDBGridDefaultOptions)),
      FGridOptionsEx(TdxDBGridOptionsEx::FromInt(dxDBGridDefaultOptionsEx)) {
  FGrIndicatorWidth = 12;
  FDataLink = new TdxGridDataLink(this);
  FSelectedBookmarks = new TStringList();
  // Changes made to the list from outside the grid's own methods reach SelectedBookmarksChanged as
  // well.
  FSelectedBookmarks->OnChange = TNotifyEvent(this, &TCustomdxDBGrid::SelectedBookmarksChanged);
  FSavedBookmarks = new TStringList();
  SetHideFocusRect(false);
  SetHideSelection(false);
  SetGridMode(true);
  SetShowGrid(true);
  TCustomdxTreeList::SetOptions(0x0097);
  TCustomdxTreeList::SetOptionsEx(0x000014B6);
  SetHideSelectionColor(HighlightColor());
  SetHideSelectionTextColor(HighlightTextColor());
  // The list exists just as long as grids do: each destructor takes its own grid out, and the one
  // that leaves the list empty deletes it.
  if (!gLiveGrids) gLiveGrids = new std::vector<TCustomdxDBGrid*>();
  gLiveGrids->push_back(this);
  FSummaryGroups = new TdxDBGridSummaryGroups(this);
  FSummarySeparator = ", ";
  dxDBGridTexts();
}

TCustomdxDBGrid::~TCustomdxDBGrid() {
  PrepareDestroy();
  ClearNodeIndexCache();
  bool designing = ComponentState().Contains(csDesigning);
  // An exception may not leave a destructor: a failed save is reported, and
  // the other store is still written.
  auto save = [&](bool wanted, const std::function<void()>& store) {
    if (!wanted || designing) return;
    try {
      store();
    } catch (...) {
      if (Application) Application->HandleException(this);
    }
  };
  // Both saves come before the deletions below, while columns, group list and data link are still
  // in place. A grid in the designer saves nothing.
  save(FGridOptions.Contains(egoStoreToRegistry) && !FRegistryPath.empty(), [&] { SaveToRegistry(FRegistryPath); });
  save(FGridOptions.Contains(egoStoreToIniFile) && !FIniFileName.empty(), [&] { SaveToIniFile(FIniFileName); });
  delete FSummaryGroups;
  // Set to null after the delete because methods such as FindSummaryGroup and Notification test
  // this pointer and may still be reached during destruction.
  FSummaryGroups = nullptr;
  FSelectedBookmarks->Clear();
  delete FSelectedBookmarks;
  FSelectedBookmarks = nullptr;
  delete FSavedBookmarks;
  FSavedBookmarks = nullptr;
  FGroupColumns.clear();
  delete FDataLink;
  FDataLink = nullptr;
  if (gLiveGrids) {
    std::erase(*gLiveGrids, this);
    if (gLiveGrids->empty()) {
      delete gLiveGrids;
      gLiveGrids = nullptr;
    }
  }
}

const std::vector<TCustomdxDBGrid*>& TCustomdxDBGrid::LiveGrids() { return gLiveGrids ? *gLiveGrids : NoGrids(); }

TDataSource* TCustomdxDBGrid::DataSource() const { return FDataLink ? FDataLink->DataSource() : nullptr; }

void TCustomdxDBGrid::SetDataSource(TDataSource* value) {
  if (value == DataSource()) return;
  // The selection goes while the old source is still attached. The FreeNotification below makes
  // Notification run when the new source is freed, which detaches it from the link.
  ClearSelection();
  FDataLink->SetDataSource(value);
  if (value) value->FreeNotification(this);
  if (IsGridMode()) DataLinkActiveChanged(FDataLink->Active());
}

void TCustomdxDBGrid::SetDefaultFields(bool value) {
  if (value == FDefaultFields) return;
  FDefaultFields = value;
  // Switching off stops here: the columns made from the fields stay and can from now on be changed
  // by hand.
  if (!value) return;
  // Columns made by hand give way to the fields' columns.
  Updating([&] {
    // Default columns and loading of all records exclude each other. SetOptions keeps the same
    // rule from the other side, by switching DefaultFields off when egoLoadAllRecords arrives.
    FGridOptions.Exclude(egoLoadAllRecords);
    ClearGrouping();
    // Lets DestroyColumns pass its own check, which refuses to destroy columns while
    // FDefaultFields is set. The flag is lowered on the exception path too, or the check would
    // stay disabled.
    FDestroyingDefaultColumns = true;
    try {
      DestroyColumns();
    } catch (...) {
      FDestroyingDefaultColumns = false;
      throw;
    }
    FDestroyingDefaultColumns = false;
    SetDefaultLayout(true);
  });
}

void TCustomdxDBGrid::SetKeyField(const String& value) {
  if (value == FKeyField) return;
  FKeyField = value;
  DataLinkActiveChanged(FDataLink->Active());
}

void TCustomdxDBGrid::SetPartialLoad(bool value) {
  if (value == FPartialLoad) return;
  FPartialLoad = value;
  // Partial loading does not go with default columns, so they are switched off before the link is
  // activated again.
  if (value && FDefaultFields) SetDefaultFields(false);
  DataLinkActiveChanged(FDataLink->Active());
}

void TCustomdxDBGrid::SetPreviewFieldName(const String& value) {
  if (value == FPreviewFieldName) return;
  FPreviewFieldName = value;
  DataLinkActiveChanged(FDataLink->Active());
}

void TCustomdxDBGrid::SetPreviewMaxLength(Integer value) {
  value = std::max<Integer>(value, 0);
  if (value == FPreviewMaxLength) return;
  FPreviewMaxLength = value;
  RefreshLayout();
}

void TCustomdxDBGrid::SetShowGroupPanel(bool value) {
  if (value == FShowGroupPanel) return;
  HideEditor();
  FShowGroupPanel = value;
  if (HandleAllocated()) {
    // Marks the client area as needing no paint for now. The slide runs just for a window that is
    // visible and not locked, loading, in the designer or in a drag; in the other cases the panel
    // appears with the layout and the full repaint below.
    ValidateRect(Handle(), nullptr);
    if (!IsUpdateLocked() && !ComponentState().Contains(csDesigning) && !IsLoading() && State() != tlsColumnDragging &&
        State() != tlsBandDragging && IsWindowVisible(Handle()))
      SlideGroupPanel(value);
  }
  RefreshLayout();
  Invalidate();
}

void TCustomdxDBGrid::SetSummarySeparator(const String& value) {
  if (value == FSummarySeparator) return;
  FSummarySeparator = value;
  Invalidate();
}

void TCustomdxDBGrid::SetUseBookmarks(bool value) {
  if (value == FUseBookmarks) return;
  FUseBookmarks = value;
  if (value) ClearSelection();
}

void TCustomdxDBGrid::SetGroupPanelColor(TColor value) {
  if (value == FGroupPanelColor) return;
  FGroupPanelColor = value;
  if (FShowGroupPanel) Invalidate();
}

void TCustomdxDBGrid::SetGroupPanelFontColor(TColor value) {
  if (value == FGroupPanelFontColor) return;
  FGroupPanelFontColor = value;
  if (FShowGroupPanel) Invalidate();
}

// Returns null for an index out of range, which UngroupColumn relies on to ignore a bad level.
TdxDBTreeListColumn* TCustomdxDBGrid::GroupColumns(Integer index) const {
  return index >= 0 && index < GroupColumnCount() ? FGroupColumns[static_cast<size_t>(index)] : nullptr;
}

// ---------------------------------------------------------------------------
// Options.

namespace {

struct OptionBit {
  TdxDBGridOption Option;
  Word Bit;
};
// Options that map one to one to a bit of the tree list. Others are handled elsewhere:
// egoRowSelect in OptionWord, egoShowHourGlass in the extended word, egoIndicator through
// SetShowIndicator. An option with a tree list bit but no row here would have no effect on the
// tree list.
constexpr OptionBit kOptionBits[] = {
    {egoColumnSizing, tloColumnSizing},     {egoColumnMoving, tloColumnMoving},       {egoEditing, tloEditing},
    {egoTabs, tloTabs},                     {egoTabThrough, tloTabThrough},           {egoMultiSelect, tloMultiSelect},
    {egoImmediateEditor, tloImmediateEditor}, {egoPreview, tloPreview},               {egoDrawEndEllipsis, tloDrawEndEllipsis},
    {egoAutoWidth, tloAutoWidth},           {egoExtMultiSelect, tloExtMultiSelect},   {egoExtCustomizing, tloExtCustomizing},
    {egoHideFocusRect, tloHideFocusRect},   {egoCaseInsensitive, tloCaseInsensitive},
};

// The tree list's option word of a set of grid options.
Word OptionWord(TdxDBGridOptions options) {
  Word word = 0;
  for (const OptionBit& b : kOptionBits)
    if (options.Contains(b.Option)) word |= b.Bit;
  // No editing with row select.
  if (options.Contains(egoRowSelect)) word = Word((word | tloRowSelect) & ~tloEditing);
  return word;
}

// The tree list's extended word of the grid's extended options; bit 16
// belongs to egoShowHourGlass of the other set.
Cardinal OptionDword(TdxDBGridOptionsEx options, bool hourGlass) {
  // The two layouts differ by shifts. Bits 0 to 15 and 24 to 26 keep their places, 16 to 20 move
  // up by one and 29 to 31 move down by two: bit 16 becomes 17 and bit 29 becomes 27. Set bits
  // that no mask covers, such as 21 to 23, are not passed on.
  UInt64 bits = options.ToInt();
  Cardinal dword = Cardinal(bits & 0xFFFF);                  // egoInvertSelect .. egoRowAutoHeight
  dword |= Cardinal((bits >> 16) & 0x1F) << 17;               // egoBandButtonClicking .. egoRowSizing
  dword |= Cardinal(bits & (UInt64(7) << 24));                // egoShowButtonAlways .. egoKeepColumnWidth
  dword |= Cardinal((bits >> 29) & 7) << 27;                  // egoAnsiSort .. egoAutoSearch
  if (hourGlass) dword |= tlxShowHourGlass;
  return dword;
}

}  // namespace

void TCustomdxDBGrid::SetOptions(TdxDBGridOptions value) {
  if (value == FGridOptions) return;
  TdxDBGridOptions old = FGridOptions;
  Updating([&] {
    // Row select and inverted selection exclude each other and the latest one set wins;
    // SetOptionsEx does the reverse. It is done before the extended word is computed from
    // FGridOptionsEx.
    if (value.Contains(egoRowSelect)) FGridOptionsEx.Exclude(egoInvertSelect);
    FGridOptions = value;
    TCustomdxTreeList::SetOptionsEx(OptionDword(FGridOptionsEx, value.Contains(egoShowHourGlass)));
    SetShowIndicator(value.Contains(egoIndicator));
    TCustomdxTreeList::SetOptions(OptionWord(value));
    if (value.Contains(egoLoadAllRecords) && FDefaultFields) SetDefaultFields(false);
    if (old.Contains(egoLoadAllRecords) != value.Contains(egoLoadAllRecords) && FGroupColumns.empty()) {
      // An empty Begin and End pair is the way to reload: the group fields are the same before and
      // after, so the outermost end calls ReloadNodes.
      ResetGroupingState();
      BeginGroupingUpdate();
      EndGroupingUpdate();
    } else if (old.Contains(egoCanNavigation) != value.Contains(egoCanNavigation)) {
      FLayoutDirty = true;
      if (!IsGridMode()) RebuildNodes();
    }
  });
}

void TCustomdxDBGrid::SetOptionsEx(TdxDBGridOptionsEx value) {
  if (value == FGridOptionsEx) return;
  Updating([&] {
    // Compares with the old set, so it must come before FGridOptionsEx is replaced. Sorting is
    // dropped when automatic sorting is switched on and when multiple sorting is switched off, as
    // several columns may then be sorted.
    if ((value.Contains(egoAutoSort) && !FGridOptionsEx.Contains(egoAutoSort)) ||
        (!value.Contains(egoMultiSort) && FGridOptionsEx.Contains(egoMultiSort)))
      ClearSorting();
    if (value.Contains(egoInvertSelect)) FGridOptions.Exclude(egoRowSelect);
    FGridOptionsEx = value;
    TCustomdxTreeList::SetOptionsEx(OptionDword(value, FGridOptions.Contains(egoShowHourGlass)));
    // The plain word is computed again because egoRowSelect may just have been removed. OptionWord
    // takes tloEditing out of the word alone, not out of FGridOptions, so a grid with egoEditing
    // can be edited again from here on.
    TCustomdxTreeList::SetOptions(OptionWord(FGridOptions));
  });
}

void TCustomdxDBGrid::ResetAutoHeaderPanelHeight() {
  TCustomdxDBTreeListControl::ResetAutoHeaderPanelHeight();
  // Keeps the grid's own set in step with the tree list. Otherwise the next SetOptions would
  // compute the extended word from the old set and switch the option on again.
  FGridOptionsEx.Exclude(egoAutoHeaderPanelHeight);
}

// ---------------------------------------------------------------------------
// Columns.

TClass TCustomdxDBGrid::GetDefaultColumnClass() { return TdxDBGridColumn::StaticClass(); }

// Lookup fields use the extra table entry, and other fields that are not plain data, such as
// calculated ones, get the standard column whatever their type. The type is tested before the
// table is read, so types past ftTypedBinary also get the standard column.
TClass TCustomdxDBGrid::GetColumnClassForField(TField* field) {
  TClass cls = nullptr;
  if (!field) cls = nullptr;
  else if (field->FieldKind() == fkLookup) cls = GetFieldColumnClass(ftUnknown, true).ColumnClass;
  else if (field->FieldKind() != fkData || field->DataType() > ftTypedBinary) cls = TdxDBGridColumn::StaticClass();
  else cls = GetFieldColumnClass(field->DataType(), false).ColumnClass;
  // An entry without a class (the lookup entry and ftUnknown before the kinds
  // register) still makes a column.
  return cls ? cls : GetDefaultColumnClass();
}

TdxTreeListColumn* TCustomdxDBGrid::CreateColumnEx(TClass columnClass, TComponent* owner) {
  // With default fields the columns belong to the grid, so creation from outside is an error.
  // LayoutChanged makes its columns through NewColumn, which does not have this check.
  if (FDefaultFields) TreeListError(dxSDefaultFieldsColumns);
  return TCustomdxDBTreeListControl::CreateColumnEx(columnClass, owner);
}

// Makes ordinary columns, one for each field, hidden fields included: these get a hidden column.
// Without an owner the grid becomes it. With DefaultFields set, CreateColumnEx raises an error.
void TCustomdxDBGrid::CreateDefaultColumns(TDataSet* dataSet, TComponent* owner) {
  if (!dataSet) return;
  if (!owner) owner = this;
  for (Integer i = 0; i < dataSet->FieldCount(); i++) {
    TField* field = dataSet->Fields()->Fields(i);
    auto* column = dynamic_cast<TdxDBTreeListColumn*>(CreateColumnEx(GetColumnClassForField(field), owner));
    if (!column) continue;
    column->SetFieldName(field->FieldName());
    column->SetVisible(field->Visible());
  }
}

TdxTreeListColumn* TCustomdxDBGrid::NewColumn(TClass columnClass) {
  auto* column = dynamic_cast<TdxTreeListColumn*>(columnClass->Create(this));
  if (!column) TreeListError(Format("%s is not a column class", columnClass->Name));
  column->SetTreeList(this);
  return column;
}

void TCustomdxDBGrid::DestroyColumns() {
  // Columns that follow the fields may go in three cases: the grid is being destroyed, an update
  // is open, or the grid itself has raised the flag around the call.
  if (FDefaultFields && !IsDestroying() && LockUpdate() == 0 && !FDestroyingDefaultColumns)
    TreeListError(dxSDefaultFieldsColumns);
  TCustomdxDBTreeListControl::DestroyColumns();
}

void TCustomdxDBGrid::RemoveColumn(TdxTreeListColumn* column) {
  // Taken out of the group list first, so that the list does not keep a pointer to a column that
  // is leaving the grid.
  std::erase(FGroupColumns, column);
  TCustomdxDBTreeListControl::RemoveColumn(column);
}

void TCustomdxDBGrid::AssignColumns(TCustomdxTreeListControl* source) {
  Updating([&] {
    BeginGroupingUpdate();
    try {
      ClearGrouping();
      TCustomdxDBTreeListControl::AssignColumns(source);
      // Levels are copied by column name after the columns themselves, since the source's pointers
      // mean nothing here. A source that is no such grid gives columns without grouping. The
      // surrounding grouping update makes the rows load once, not once per level.
      if (auto* grid = dynamic_cast<TCustomdxDBGrid*>(source))
        for (Integer level = 0; level < grid->GroupColumnCount(); level++)
          if (auto* mine = dynamic_cast<TdxDBTreeListColumn*>(ColumnByName(grid->GroupColumns(level)->Name())))
            GroupColumn(level, mine);
    } catch (...) {
      EndGroupingUpdate();
      throw;
    }
    EndGroupingUpdate();
  });
}

// With default fields the map has one entry per visible field. Otherwise it has one per column,
// and a column without a field still gets an entry: with dataset fields NAME, ID and columns ID,
// none, NAME the map is 1, -1, 0.
void TCustomdxDBGrid::RebuildFieldIndexMap() {
  FDataLink->ClearFieldMap();
  if (FDefaultFields) {
    if (TDataSet* ds = FDataLink->DataSet())
      for (Integer i = 0; i < ds->FieldCount(); i++)
        if (TField* field = ds->Fields()->Fields(i); field->Visible()) FDataLink->AddField(field->FieldName());
    return;
  }
  for (Integer i = 0; i < ColumnCount(); i++) {
    auto* column = DBColumns(i);
    FDataLink->AddField(column ? column->FieldName() : String());
  }
}

void TCustomdxDBGrid::LayoutChanged() {
  TCustomdxDBTreeListControl::LayoutChanged();
  // Deleting, creating and moving columns below can ask for a layout again; the flag ends such a
  // nested call here. It is lowered on the exception path as well, or no later layout would get
  // past this line.
  if (FLayoutChanging || IsDestroying() || IsLoading()) return;
  FLayoutChanging = true;
  try {
    HideEditor();
    FDataLink->ClearFieldMap();
    bool active = FDataLink->Active();
    if (active) RebuildFieldIndexMap();
    TDataSet* ds = FDataLink->DataSet();
    FPreviewField = ds && !FPreviewFieldName.empty() ? ds->FindField(FPreviewFieldName) : nullptr;
    // A field on its way out can still be found by name in the dataset, so it is compared by
    // address and dropped.
    if (FPreviewField && static_cast<TComponent*>(FPreviewField) == FFreeingField) FPreviewField = nullptr;
    if (FDefaultFields) {
      if (active) {
        // Columns whose field left the map go.
        for (Integer i = ColumnCount() - 1; i >= 0; i--) {
          // Runs from the last column down because a deletion moves the ones after it. A column
          // without a bound field counts as unmapped and is deleted too.
          auto* column = DBColumns(i);
          bool mapped = false;
          for (Integer k = 0; k < FDataLink->FieldCount() && column && !mapped; k++)
            mapped = column->Field() && FDataLink->GetField(k) == column->Field();
          if (!mapped) delete Columns(i);
        }
      } else {
        FDestroyingDefaultColumns = true;
        try {
          TCustomdxDBTreeListControl::DestroyColumns();
        } catch (...) {
          FDestroyingDefaultColumns = false;
          throw;
        }
        FDestroyingDefaultColumns = false;
      }
      // Gives each mapped field a column at the position of its entry, reusing the column already
      // bound to it so that its settings last. On a closed dataset the map is empty and the loop
      // makes nothing.
      for (Integer i = 0; i < FDataLink->FieldCount(); i++) {
        TField* field = FDataLink->GetField(i);
        TdxDBTreeListColumn* column = nullptr;
        for (Integer c = 0; c < ColumnCount() && field && !column; c++)
          if (DBColumns(c) && DBColumns(c)->Field() == field) column = DBColumns(c);
        if (!column) {
          column = dynamic_cast<TdxDBTreeListColumn*>(
              NewColumn(field ? GetColumnClassForField(field) : GetDefaultColumnClass()));
          if (column && field) {
            column->BindField(field->FieldName(), field);
            field->FreeNotification(this);
          }
        }
        // The plain move: the field order is what the columns follow here.
        if (column) column->TdxTreeListColumn::SetIndex(i);
      }
    } else {
      for (Integer i = 0; i < ColumnCount(); i++)
        if (auto* column = DBColumns(i)) column->SetFieldName(column->FieldName());
    }
    RestoreColumnsDefaults();
  } catch (...) {
    FLayoutChanging = false;
    throw;
  }
  FLayoutChanging = false;
}

// A grouped column whose new field is missing, a blob or not named cannot stay a group level and
// is ungrouped, which loads the rows itself. Without a dataset a named field cannot be judged, so
// the level stays. In the remaining cases the empty pair at the end reads the rows again.
void TCustomdxDBGrid::ColumnFieldChanged(TdxDBTreeListColumn* column) {
  if (FLayoutChanging || FLoading || IsLoading()) return;
  if (column && column->GroupIndex() != -1) {
    TDataSet* ds = FDataLink->DataSet();
    TField* field = ds && !column->FieldName().empty() ? ds->FindField(column->FieldName()) : nullptr;
    if (column->FieldName().empty() || dynamic_cast<TBlobField*>(field) || (ds && !field)) {
      SetColumnGroupIndex(column, -1);
      return;
    }
  }
  BeginGroupingUpdate();
  EndGroupingUpdate();
}

// Resolves the stored field names into pointers for footers, group summaries and summary items. An
// empty footer field means the column's own field, and a summary item without a field takes that
// of the column it names. A field being freed counts as not found. Without a dataset the old
// references stay as they are.
void TCustomdxDBGrid::UpdateColumnFields() {
  TDataSet* ds = FDataLink->DataSet();
  if (!ds) return;
  auto find = [&](const String& name) -> TField* {
    TField* field = name.empty() ? nullptr : ds->FindField(name);
    return field && static_cast<TComponent*>(field) == FFreeingField ? nullptr : field;
  };
  for (Integer i = 0; i < ColumnCount(); i++)
    if (auto* column = DBColumns(i))
      column->SetSummaryFooterFieldRef(
          find(column->SummaryFooterField().empty() ? column->FieldName() : column->SummaryFooterField()));
  for (TdxDBTreeListColumn* column : FGroupColumns) {
    column->SetSummaryFieldRef(find(column->SummaryField()));
    column->SetSummaryGroupRef(FindSummaryGroup(column));
  }
  if (FSummaryGroups->Count() > 0) {
    // Summaries kept in the nodes belong to the items as they were before, so they are freed
    // before the items get their fields again.
    ForEachNode([](TdxTreeListNode* node) { static_cast<TdxDBGridNode*>(node)->FreeItemSummaries(); });
    for (Integer g = 0; g < FSummaryGroups->Count(); g++) {
      TdxDBGridSummaryItems* items = FSummaryGroups->Items(g)->SummaryItems();
      for (Integer i = 0; i < items->Count(); i++) {
        TdxDBGridSummaryItem* item = items->Items(i);
        String source = item->SummaryField();
        if (source.empty())
          if (auto* column = dynamic_cast<TdxDBTreeListColumn*>(ColumnByName(item->ColumnName())))
            source = column->FieldName();
        item->SetField(find(source));
      }
    }
  }
  FSummaryCount = 0;
}

// A column with neither a group name nor a summary type of its own takes the default group. Other
// columns search by name without regard to case, even when the name is empty. Null means that no
// group fits.
TdxDBGridSummaryGroup* TCustomdxDBGrid::FindSummaryGroup(TdxDBTreeListColumn* column) {
  if (!column || !FSummaryGroups) return nullptr;
  const bool byDefault = column->SummaryGroupName().empty() && column->SummaryType() == cstNone;
  for (Integer g = 0; g < FSummaryGroups->Count(); g++) {
    TdxDBGridSummaryGroup* group = FSummaryGroups->Items(g);
    if (byDefault ? group->DefaultGroup() : AnsiCompareText(group->Name(), column->SummaryGroupName()) == 0)
      return group;
  }
  return nullptr;
}

// Items refer to columns by name, so a renamed column must be followed here or its items would no
// longer find it.
void TCustomdxDBGrid::RenameSummaryItems(const String& oldName, const String& newName) {
  if (!FSummaryGroups) return;
  for (Integer g = 0; g < FSummaryGroups->Count(); g++) {
    TdxDBGridSummaryItems* items = FSummaryGroups->Items(g)->SummaryItems();
    for (Integer i = 0; i < items->Count(); i++)
      if (AnsiCompareText(items->Items(i)->ColumnName(), oldName) == 0) items->Items(i)->SetColumnName(newName);
  }
}

// ---------------------------------------------------------------------------
// Grouping: the grouped-columns list; the group rows come with loading.

bool TCustomdxDBGrid::CanGroupColumn(TdxDBTreeListColumn* column) {
  if (FDefaultFields) return false;
  // While Loaded rebuilds the stored levels, the rules for a user's grouping are skipped, but the
  // checks for duplicates and the event below still apply.
  if (!FRegrouping) {
    if (!column || column->DisableGrouping() || dynamic_cast<TBlobField*>(column->Field())) return false;
    // GroupColumn normally hides the column it groups, so the last visible one is refused; the
    // grid would be left without columns.
    if (VisibleColumnCount() == 1 && column->Visible()) return false;
  }
  if (!column) return false;
  // Two columns on the same field would make two equal levels, so the field is compared as well as
  // the column.
  for (TdxDBTreeListColumn* grouped : FGroupColumns)
    if (grouped == column || (column->Field() && grouped->Field() == column->Field())) return false;
  bool allow = true;
  OnAddGroupColumn(this, column, allow);
  return allow;
}

// Inserts the column and numbers the levels anew: C at index 1 of A, B gives A, C, B with levels
// 0, 1, 2. An index out of range is brought to the nearest end. A false result means that nothing
// was changed.
bool TCustomdxDBGrid::GroupColumn(Integer index, TdxDBTreeListColumn* column) {
  if (!CanGroupColumn(column)) return false;
  index = std::clamp<Integer>(index, 0, GroupColumnCount());
  FGroupColumns.insert(FGroupColumns.begin() + index, column);
  for (Integer i = 0; i < GroupColumnCount(); i++) FGroupColumns[static_cast<size_t>(i)]->SetGroupIndexDirect(i);
  // Marks that the loaded records can be re-arranged without being read. EndGroupingUpdate takes
  // the mark back when the update began in grid mode, where the records were not loaded.
  if (IsLoadAllMode()) FRegroupPending = true;
  Updating([&] {
    if (column->Sorted() == csNone) column->SetSorted(csUp);
    if (!FGridOptionsEx.Contains(egoNotHideColumn)) column->SetVisible(false);
    // Inside a grouping update the rows are left alone; the outermost EndGroupingUpdate loads them
    // once.
    if (FGroupingLock == 0) RebuildNodes();
  });
  return true;
}

// Undoes GroupColumn: the column is shown again, loses its sort and its level, and the levels
// after it move up by one. This holds also for a column that was sorted before it was grouped.
void TCustomdxDBGrid::UngroupColumn(Integer index) {
  TdxDBTreeListColumn* column = GroupColumns(index);
  if (!column) return;
  Updating([&] {
    column->SetVisible(true);
    column->SetSorted(csNone);
    column->SetGroupIndexDirect(-1);
    std::erase(FGroupColumns, column);
    for (Integer i = 0; i < GroupColumnCount(); i++) FGroupColumns[static_cast<size_t>(i)]->SetGroupIndexDirect(i);
    FRegroupPending = true;
    if (FGroupingLock == 0) RebuildNodes();
  });
}

// A move is an ungroup followed by a group, so the index counts in the list without the column: A
// moved to 2 in A, B, C leaves B, C and then gives B, C, A. Index -1 just ungroups.
void TCustomdxDBGrid::SetColumnGroupIndex(TdxDBTreeListColumn* column, Integer index) {
  if (!column || (index == column->GroupIndex() && FGroupingLock == 0)) return;
  Updating([&] {
    BeginGroupingUpdate();
    try {
      if (column->GroupIndex() != -1) UngroupColumn(column->GroupIndex());
      if (index != -1) GroupColumn(index, column);
    } catch (...) {
      EndGroupingUpdate();
      throw;
    }
    EndGroupingUpdate();
  });
}

void TCustomdxDBGrid::ClearGrouping() {
  Updating([&] {
    // Each UngroupColumn(0) takes one column out of the list, so the loop below ends, and the lock
    // keeps the rows from being rebuilt after each.
    BeginGroupingUpdate();
    try {
      while (!FGroupColumns.empty()) UngroupColumn(0);
    } catch (...) {
      EndGroupingUpdate();
      throw;
    }
    EndGroupingUpdate();
  });
}

// Calls nest, and just the outermost one takes the snapshot. It holds field names, not column
// pointers, so the comparison at the end still works when columns were replaced in between.
void TCustomdxDBGrid::BeginGroupingUpdate() {
  if (FGroupingLock++ > 0) return;
  FGroupingSnapshot.clear();
  for (TdxDBTreeListColumn* column : FGroupColumns) FGroupingSnapshot.push_back(column->FieldName());
  FGroupingFromGridMode = IsGridMode();
}

void TCustomdxDBGrid::EndGroupingUpdate() {
  // An End without a Begin is ignored, and inner ones merely count down.
  if (FGroupingLock == 0 || --FGroupingLock > 0) return;
  // Records left grid mode: the rows must be read, not re-arranged.
  if (FGroupingFromGridMode) FRegroupPending = false;
  bool changed = FGroupingSnapshot.size() != FGroupColumns.size();
  for (size_t i = 0; !changed && i < FGroupColumns.size(); i++)
    changed = AnsiCompareText(FGroupingSnapshot[i], FGroupColumns[i]->FieldName()) != 0;
  FGroupingSnapshot.clear();
  // While the grid is read, its Loaded loads the rows once at the end.
  if (IsLoading() || FLoading || IsDestroying()) return;
  // Compared with the snapshot, CITY turned into CITY, NAME rebuilds the nodes. A column that was
  // ungrouped and grouped again at its old level counts as no change, and the rows are read again.
  if (changed) RebuildNodes();
  else ReloadNodes();
}

void TCustomdxDBGrid::DoEndDragGroupColumn(TdxDBTreeListColumn* column, Integer index, bool& allow) {
  OnEndDragGroupColumn(this, column, index, allow);
}

// ---------------------------------------------------------------------------
// The link's news, loading, naming and notifications.

void TCustomdxDBGrid::Loaded() {
  // While this is set, EndGroupingUpdate and ColumnFieldChanged return without touching the rows,
  // so the steps below do not each load the data.
  FLoading = true;
  FLayoutDirty = true;
  BeginUpdate();
  try {
    TCustomdxDBTreeListControl::Loaded();
    // The stored layout first: the columns are still being read, so the
    // levels it gives them are grouped below with the designed ones.
    bool designing = ComponentState().Contains(csDesigning);
    if (FGridOptions.Contains(egoStoreToRegistry) && !designing && !FRegistryPath.empty())
      LoadFromRegistry(FRegistryPath);
    if (FGridOptions.Contains(egoStoreToIniFile) && !designing && !FIniFileName.empty()) LoadFromIniFile(FIniFileName);
    // Grouping follows the columns' stored levels.
    std::vector<TdxDBTreeListColumn*> grouped;
    for (Integer i = 0; i < ColumnCount(); i++)
      if (auto* column = DBColumns(i); column && column->GroupIndex() != -1) grouped.push_back(column);
    // Going up through the levels lets GroupColumn close gaps: stored levels 1 and 3 are clamped
    // to 0 and 1.
    std::stable_sort(grouped.begin(), grouped.end(),
                     [](TdxDBTreeListColumn* a, TdxDBTreeListColumn* b) { return a->GroupIndex() < b->GroupIndex(); });
    FGroupColumns.clear();
    // The counter is raised directly, not through BeginGroupingUpdate, so that GroupColumn does
    // not rebuild the nodes and lowering it below starts no load.
    FGroupingLock++;
    FRegrouping = true;
    for (TdxDBTreeListColumn* column : grouped) {
      Integer level = column->GroupIndex();
      // The stored level is cleared first, so a column that GroupColumn refuses, for example
      // because its field is grouped already, does not keep a level without being in the list.
      column->SetGroupIndexDirect(-1);
      GroupColumn(level, column);
    }
    FRegrouping = false;
    FGroupingLock--;
    // Runs after the grouping because grouped columns keep their sorts and do not count as the one
    // sorted column.
    KeepFirstSortedColumn();
    RestoreColumnsDefaults();
    // Rows of grid and partial mode are not sorted.
    if (FGroupColumns.empty() && CanBufferRecords())
      for (Integer i = 0; i < ColumnCount(); i++)
        if (TdxTreeListColumn* column = Columns(i)) column->SetSorted(csNone);
  } catch (...) {
    EndUpdate();
    FLoading = false;
    FLayoutDirty = false;
    throw;
  }
  // The update ends while FLoading is still set, so changes that it sets off do not load rows; the
  // data comes with the activation below.
  EndUpdate();
  FLoading = false;
  FLayoutDirty = false;
  // The dataset may have opened while the grid was read.
  if (FDataLink->Active()) DataLinkActiveChanged(true);
}

// The result tells the link whether to go on with its standard handling. In grid mode it does.
// Otherwise the grouping update here has already rebuilt or reloaded the rows, unless an outer
// update is still open and has put that off. The mode is read first, as the new layout may change
// it.
bool TCustomdxDBGrid::DataLinkLayoutChanged() {
  const bool gridMode = IsGridMode();
  if (!gridMode) BeginGroupingUpdate();
  ClearNodeHeights();
  RefreshLayout();
  if (!gridMode) {
    FLayoutDirty = true;
    try {
      EndGroupingUpdate();
    } catch (...) {
      FLayoutDirty = false;
      throw;
    }
    FLayoutDirty = false;
  }
  return gridMode || FGroupingLock > 0;
}

// Without multiple sorting one sorted column may stay, the one with the lowest index. Grouped
// columns are passed over.
void TCustomdxDBGrid::KeepFirstSortedColumn() {
  if (IsMultiSort()) return;
  bool kept = false;
  for (Integer i = 0; i < ColumnCount(); i++) {
    TdxDBTreeListColumn* column = DBColumns(i);
    if (!column || column->GroupIndex() != -1 || column->Sorted() == csNone) continue;
    if (kept) column->SetSorted(csNone);
    kept = true;
  }
}

void TCustomdxDBGrid::SetName(const String& newName) {
  String old = Name();
  TCustomdxDBTreeListControl::SetName(newName);
  // The base class has set the name by now, so this sees whether it really changed. For a grid
  // renamed from Grid1 to Orders in the designer, the column Grid1City becomes OrdersCity. Columns
  // of another owner, or without the old name in front, keep theirs.
  if (old == Name() || !ComponentState().Contains(csDesigning)) return;
  // Columns named after the grid follow its new name.
  for (Integer i = 0; i < ColumnCount(); i++) {
    TdxTreeListColumn* column = Columns(i);
    String name = column->Name();
    if (column->Owner() != Owner() || name.size() <= old.size() ||
        AnsiCompareText(name.substr(0, old.size()), old) != 0)
      continue;
    // The column's own rename event is held back while the grid renames it, and put back on the
    // exception path too.
    auto hook = column->OnNameChanged;
    column->OnNameChanged = nullptr;
    try {
      column->SetName(Name() + name.substr(old.size()));
    } catch (...) {
      column->OnNameChanged = hook;
      throw;
    }
    column->OnNameChanged = hook;
  }
}

void TCustomdxDBGrid::SetParent(TWinControl* parent) {
  TCustomdxDBTreeListControl::SetParent(parent);
  // When the parent is taken away there is no form to ask, and the last form's name stays.
  if (TCustomForm* form = GetParentForm(this)) FParentFormName = form->Name();
}

void TCustomdxDBGrid::Dispatch(TMessage& message) {
  switch (message.Msg) {
    case WM_VSCROLL: WMVScroll(message); return;
    case WM_HSCROLL: WMHScroll(message); return;
    case CM_EXIT: CMExit(message); return;
    case WM_MOUSEWHEEL: {
      // The old value is put back, not false, so a wheel message handled inside another one does
      // not clear the flag too early.
      const bool wheeling = FWheeling;
      FWheeling = true;
      try {
        TCustomdxDBTreeListControl::Dispatch(message);
      } catch (...) {
        FWheeling = wheeling;
        throw;
      }
      FWheeling = wheeling;
      return;
    }
    case CM_DESIGNHITTEST:
      TCustomdxDBTreeListControl::Dispatch(message);
      // Grouped columns are dragged off the panel at design time too.
      if (message.Result != 1 && GroupColumnAt(GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam)))
        message.Result = 1;
      return;
    default: TCustomdxDBTreeListControl::Dispatch(message);
  }
}

bool TCustomdxDBGrid::ExecuteAction(TBasicAction* action) { return FDataLink && FDataLink->ExecuteAction(action); }

bool TCustomdxDBGrid::UpdateAction(TBasicAction* action) { return FDataLink && FDataLink->UpdateAction(action); }

void TCustomdxDBGrid::Notification(TComponent* component, TOperation operation) {
  TCustomdxDBTreeListControl::Notification(component, operation);
  // A column freed with all the others is no field of any column: clearing a wide grid walked every column
  // for each.
  if (operation != opRemove || !FDataLink || component == ColumnBeingFreed()) return;
  // The source is detached and nothing else is looked at: a component that is the data source is
  // no field.
  if (component == DataSource()) {
    FDataLink->SetDataSource(nullptr);
    return;
  }
  // A field may be told about late in its destruction, when only its
  // component part is left: it is recognised by address, never used.
  auto same = [component](TField* f) { return f && static_cast<TComponent*>(f) == component; };
  bool isKey = same(FKeyFieldRef), isPreview = same(FPreviewField);
  // Losing the preview field, or the key field of loaded rows, affects the entire layout, so the
  // columns are all unbound and not just those on this field.
  bool all = isPreview || (isKey && !IsGridMode() && FDataLink->Active());
  bool changed = false, known = isKey || isPreview;
  for (Integer i = 0; i < ColumnCount(); i++) {
    TdxDBTreeListColumn* column = DBColumns(i);
    if (!column) continue;
    // Footer references are cleared before the test for a bound field, since a footer may
    // summarise a field that its column does not show.
    if (same(column->SummaryFooterFieldRef())) column->SetSummaryFooterFieldRef(nullptr);
    if (!column->Field()) continue;
    known = known || same(column->Field());
    if (all || same(column->Field())) {
      column->UnbindField();
      changed = true;
    }
  }
  // Summary items too can use a field that no column shows, so they are cleaned before the return
  // for unknown components.
  for (Integer g = 0; FSummaryGroups && g < FSummaryGroups->Count(); g++) {
    TdxDBGridSummaryItems* items = FSummaryGroups->Items(g)->SummaryItems();
    for (Integer i = 0; i < items->Count(); i++)
      if (same(items->Items(i)->Field())) items->Items(i)->SetField(nullptr);
  }
  if (!known) return;
  TDataSet* ds = FDataLink->DataSet();
  auto forget = [&] {
    if (isKey) FKeyFieldRef = nullptr;
    if (isPreview) FPreviewField = nullptr;
  };
  if (changed && ds && !ds->ControlsDisabled() && !IsDestroying()) {
    // The dataset may still list the field while it dies. The layout code, AddField and
    // UpdateColumnFields compare with this address and treat the field as gone.
    FFreeingField = component;
    try {
      Updating([&] {
        if (isKey && !IsGridMode() && FDataLink->Active()) DataLinkActiveChanged(ds->Active());
        // Called inside the update, so the references are gone before the layout at its end is
        // made.
        forget();
      });
    } catch (...) {
      FFreeingField = nullptr;
      throw;
    }
    FFreeingField = nullptr;
  } else {
    forget();
  }
}

// ---------------------------------------------------------------------------
// The published grid.

IMPLEMENT_CLASS(TdxDBGrid, p) {
  using G = TCustomdxDBGrid;
  // These defaults, and those given below, must match what the constructor sets. A property equal
  // to its default is left out of a stored form, so a mismatch would bring back another value on
  // reading.
  TdxTreeListPublishedDefaults defaults;
  defaults.HideFocusRect = false;
  defaults.HideSelection = false;
  defaults.ShowGrid = true;
  defaults.HideSelectionColor = clHighlight;
  defaults.HideSelectionTextColor = clHighlightText;
  PublishTreeListProperties(p, defaults, [&] {
    // The grid's own option sets are published here in place of the tree list's words, which the
    // grid computes from them.
    p.Prop("Options", &G::Options, &G::SetOptions).Default(TdxDBGridOptions::FromInt(dxDBGridDefaultOptions));
    p.Prop("OptionsEx", &G::OptionsEx, &G::SetOptionsEx).Default(TdxDBGridOptionsEx::FromInt(dxDBGridDefaultOptionsEx));
  });
  p.Prop("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop).Default(true);
  p.Prop("GrIndicatorWidth", &G::GrIndicatorWidth, &G::SetGrIndicatorWidth).Default(12);
  p.Prop("DataSource", &G::DataSource, &G::SetDataSource);
  p.Prop("DefaultFields", &G::DefaultFields, &G::SetDefaultFields).Default(false);
  p.Prop("KeyField", &G::KeyField, &G::SetKeyField);
  p.Prop("PartialLoad", &G::PartialLoad, &G::SetPartialLoad).Default(false);
  p.Prop("PartialLoadBufferCount", &G::PartialLoadBufferCount, &G::SetPartialLoadBufferCount).Default(100);
  p.Prop("ShowGroupPanel", &G::ShowGroupPanel, &G::SetShowGroupPanel).Default(false);
  p.Prop("ShowSummaryFooter", &G::ShowSummaryFooter, &G::SetShowSummaryFooter).Default(false);
  p.Prop("SummaryGroups", &G::SummaryGroups, &G::SetSummaryGroups)
      .Stored([](TdxDBGrid* g) { return g->SummaryGroups()->Count() > 0; });
  p.Prop("SummarySeparator", &G::SummarySeparator, &G::SetSummarySeparator).NoDefault();
  p.Prop("UseBookmarks", &G::UseBookmarks, &G::SetUseBookmarks).Default(true);
  p.Prop("GroupPanelColor", &G::GroupPanelColor, &G::SetGroupPanelColor)
      .Default(clBtnShadow)
      .Idents(ColorIdentToInt, ColorIntToIdent);
  p.Prop("GroupPanelFontColor", &G::GroupPanelFontColor, &G::SetGroupPanelFontColor)
      .Default(clBtnFace)
      .Idents(ColorIdentToInt, ColorIntToIdent);
  p.Prop("IniFileName", &G::IniFileName, &G::SetIniFileName);
  p.Prop("IniSectionName", &G::IniSectionName, &G::SetIniSectionName);
  p.Prop("RegistryPath", &G::RegistryPath, &G::SetRegistryPath);
  p.Prop("PreviewFieldName", &G::PreviewFieldName, &G::SetPreviewFieldName);
  p.Prop("PreviewMaxLength", &G::PreviewMaxLength, &G::SetPreviewMaxLength).Default(0);
  p.Prop("OnGetEditColor", &G::OnGetEditColor, &G::OnGetEditColor);
  p.Prop("OnAddGroupColumn", &G::OnAddGroupColumn, &G::OnAddGroupColumn);
  p.Prop("OnBackgroundDrawEvent", &G::OnBackgroundDrawEvent, &G::OnBackgroundDrawEvent);
  p.Prop("OnChangeNodeEx", &G::OnChangeNodeEx, &G::OnChangeNodeEx);
  p.Prop("OnClearNodeData", &G::OnClearNodeData, &G::OnClearNodeData);
  p.Prop("OnColumnSorting", &G::OnColumnSorting, &G::OnColumnSorting);
  p.Prop("OnCustomDraw", &G::OnCustomDraw, &G::OnCustomDraw);
  p.Prop("OnEndDragGroupColumn", &G::OnEndDragGroupColumn, &G::OnEndDragGroupColumn);
  p.Prop("OnGetPreviewText", &G::OnGetPreviewText, &G::OnGetPreviewText);
  p.Prop("OnHideColumn", &G::OnHideColumn, &G::OnHideColumn);
  p.Prop("OnRefreshNodeData", &G::OnRefreshNodeData, &G::OnRefreshNodeData);
  p.Prop("OnReloadGroupList", &G::OnReloadGroupList, &G::OnReloadGroupList);
  p.Prop("OnShowColumn", &G::OnShowColumn, &G::OnShowColumn);
}
