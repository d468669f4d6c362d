// Field-bound columns of the database grid.
#include "dbgrid/dxDBGrid.h"

#include "platform/WinApi.h"

#include <algorithm>

// Binds a grid column to a dataset field by name and takes the column's alignment, caption, width,
// read-only state and variant type from that field once it is bound. The owning grid is looked up
// through Grid() when needed and can be null, so the code has a path for a detached column.
// Grouping, summary item names and field changes are handed to the grid, while the column keeps
// its own settings and calls Changed for them. During loading, the group index and the name are
// only stored.
IMPLEMENT_CLASS(TdxDBTreeListColumn, p) {
  using T = TdxDBTreeListColumn;
  p.Prop("DisableGrouping", &T::DisableGrouping, &T::SetDisableGrouping).Default(false);
  p.Prop("FieldName", &T::FieldName, &T::SetFieldName);
  p.Prop("OnGetText", &T::OnGetText, &T::OnGetText);
  p.Prop("OnCustomDraw", &T::OnCustomDraw, &T::OnCustomDraw);
  p.Prop("OnCustomDrawHeader", &T::OnCustomDrawHeader, &T::OnCustomDrawHeader);
}

IMPLEMENT_CLASS(TdxDBGridColumn, p) { PublishDBGridColumnProps(p); }

TdxDBTreeListColumn::TdxDBTreeListColumn(TComponent* owner) : TdxTreeListColumn(owner) {}

TdxDBTreeListColumn::~TdxDBTreeListColumn() = default;

void TdxDBTreeListColumn::BeforeDestruction() {
  // Ungrouped and detached from its summary items while the grid lives on.
  TCustomdxDBTreeListControl* grid = Grid();
  if (grid && !grid->IsDestroying()) {
    if (FGroupIndex != -1) grid->SetColumnGroupIndex(this, -1);
    grid->RenameSummaryItems(Name(), String());
  }
  TdxTreeListColumn::BeforeDestruction();
}

TCustomdxDBTreeListControl* TdxDBTreeListColumn::Grid() const {
  return dynamic_cast<TCustomdxDBTreeListControl*>(TreeList());
}

void TdxDBTreeListColumn::SetFieldNameValue(const String& value) {
  String old = FFieldName;
  TCustomdxDBTreeListControl* grid = Grid();
  TdxGridDataLink* link = grid ? grid->GetDataLink() : nullptr;
  TDataSet* ds = link ? link->DataSet() : nullptr;
  bool groupedLive = FGroupIndex != -1 && grid && link && link->Active();
  bool canResolve = grid && ds && !grid->IsLoading();
  // Ungrouping comes before FFieldName and FField change, so the grid still sees the old binding
  // while it removes the group.
  if (groupedLive && canResolve && !ds->FindField(value)) grid->SetColumnGroupIndex(this, -1);
  TField* field = nullptr;
  // A closed dataset that makes its fields when it opens has none to bind yet.
  if (canResolve && !value.empty() && (ds->Active() || !ds->DefaultFields())) field = ds->FindField(value);
  // A field in the middle of being freed can still be found by name; binding to it would leave
  // FField dangling.
  if (field && static_cast<TComponent*>(field) == grid->FreeingField()) field = nullptr;
  // The name is kept even when no field was found, so a later call with the same name can bind it
  // once the dataset is ready.
  FFieldName = value;
  FField = field;
  // The grid, not the column, is registered to hear of the field's destruction.
  if (field) field->FreeNotification(grid);
  if (grid && grid->LockUpdate() == 0) Changed(false);
  // Setting the same name again rebinds the field without reporting a field change to the grid.
  if (grid && !grid->IsLoading() && old != value) grid->ColumnFieldChanged(this);
}

void TdxDBTreeListColumn::SetDisableGrouping(bool value) {
  if (value == FDisableGrouping) return;
  FDisableGrouping = value;
  if (value && FGroupIndex != -1) SetGroupIndex(-1);
  else Changed(false);
}

// -1 means not grouped, and anything lower is ignored. After loading, the grid carries out the
// change, so a column without a grid drops the value.
void TdxDBTreeListColumn::SetGroupIndex(Integer value) {
  if (value < -1) return;
  if (IsColumnLoading()) {
    FGroupIndex = value;
    return;
  }
  if (TCustomdxDBTreeListControl* grid = Grid()) grid->SetColumnGroupIndex(this, value);
}

void TdxDBTreeListColumn::SetSummaryType(TdxSummaryType value) {
  if (value == FSummaryType) return;
  FSummaryType = value;
  // Sorting by summary needs a summary type; SetSortBySummary keeps the same rule, so the type has
  // to be set before the flag.
  if (value == cstNone) FSortBySummary = false;
  Changed(false);
}

void TdxDBTreeListColumn::SetSortBySummary(bool value) { FSortBySummary = value && FSummaryType != cstNone; }

void TdxDBTreeListColumn::SetSummaryFooterType(TdxSummaryType value) {
  if (value == FSummaryFooterType) return;
  FSummaryFooterType = value;
  Changed(false);
}

void TdxDBTreeListColumn::NotifyFieldChanged(bool allColumns) {
  TCustomdxDBTreeListControl* grid = Grid();
  if (!grid || grid->IsLoading() || !grid->GetDataLink() || !grid->GetDataLink()->Active()) return;
  // A null column tells the grid that the change concerns all columns.
  grid->ColumnFieldChanged(allColumns ? nullptr : this);
}

bool TdxDBTreeListColumn::HasCustomDrawCell() { return TdxTreeListColumn::HasCustomDrawCell() || OnCustomDraw.Assigned(); }

void TdxDBTreeListColumn::DoCustomDrawCell(TCanvas* canvas, TRect rect, TdxTreeListNode* node, bool selected,
                                           bool focused, bool newItemRow, String& text, TColor& color, TFont* font,
                                           TAlignment& alignment, bool& done) {
  // The event handler goes first, and the inherited drawing runs only if done is still false
  // afterwards.
  OnCustomDraw(this, canvas, rect, node, this, text, font, color, selected, focused, done);
  if (!done)
    TdxTreeListColumn::DoCustomDrawCell(canvas, rect, node, selected, focused, newItemRow, text, color, font,
                                        alignment, done);
}

void TdxDBTreeListColumn::SetIndex(Integer value) {
  TCustomdxDBTreeListControl* grid = Grid();
  TdxGridDataLink* link = grid ? grid->GetDataLink() : nullptr;
  if (grid && grid->GetDefaultFields() && link && link->Active() && FField) {
    // The dataset's field moves first; the columns follow the fields.
    Integer target = link->FieldIndex(value);
    // A position with no matching field goes to the end: with 5 fields, target becomes 4.
    if (target < 0) target = link->DataSet()->FieldCount() - 1;
    FField->SetIndex(target);
  }
  TdxTreeListColumn::SetIndex(value);
}

TAlignment TdxDBTreeListColumn::GetDefaultAlignment() { return FField ? FField->Alignment() : taLeftJustify; }

String TdxDBTreeListColumn::GetDefaultCaption() { return FField ? FField->DisplayName() : FFieldName; }

bool TdxDBTreeListColumn::GetDefaultReadOnly() { return FField && FField->ReadOnly(); }

Integer TdxDBTreeListColumn::GetDefaultWidth() {
  TCustomdxDBTreeListControl* grid = Grid();
  if (!grid) return 64;
  // 64 survives only as the fallback for an empty caption; a caption replaces it, even with a
  // smaller width.
  Integer width = 64;
  // Measured on the screen, which has the metrics of the grid's window.
  TdxScreenCanvas canvas;
  String caption = Caption();
  if (!caption.empty()) {
    canvas->Font()->Assign(grid->HeaderFont());
    width = canvas->TextWidth(caption) + 6;
  }
  if (FField) {
    canvas->Font()->Assign(FontAssigned() ? Font() : grid->Font());
    TEXTMETRIC tm;
    GetTextMetrics(canvas->Handle(), &tm);
    // The overhang is added once per string, not per character, so it is taken off the single
    // digit and added back once. With a digit of 8, an overhang of 1 and a display width of 10,
    // this gives 7 * 10 + 1 + 4 = 75, which wins over a caption width of 56.
    Integer w = (canvas->TextWidth("0") - tm.tmOverhang) * FField->DisplayWidth() + tm.tmOverhang + 4;
    width = std::max(width, w);
  }
  return width;
}

void TdxDBTreeListColumn::RestoreDefaults() {
  TdxTreeListColumn::RestoreDefaults();
  FDisableGrouping = false;
  FSummaryGroupName.clear();
}

// A source of another type, or null, is left to the inherited Assign.
void TdxDBTreeListColumn::Assign(TPersistent* source) {
  auto* column = dynamic_cast<TdxDBTreeListColumn*>(source);
  if (!column) {
    TdxTreeListColumn::Assign(source);
    return;
  }
  // The lambda captures locals by reference, so it has to run before Assign returns.
  auto copy = [&] {
    TdxTreeListColumn::Assign(source);
    SetDisableGrouping(column->FDisableGrouping);
    SetFieldName(column->FFieldName);
    FSummaryGroupName = column->FSummaryGroupName;
  };
  if (TCustomdxDBTreeListControl* grid = Grid()) grid->Updating(copy);
  else copy();
}

void TdxDBTreeListColumn::SetName(const String& newName) {
  if (IsColumnLoading()) {
    TComponent::SetName(newName);
    return;
  }
  String old = Name();
  // The handler is detached so that it cannot fire inside the inherited SetName, before the
  // summary items carry the new name. It is put back on both the normal and the exception path,
  // then called once at the end.
  auto hook = OnNameChanged;
  OnNameChanged = nullptr;
  try {
    TdxTreeListColumn::SetName(newName);
  } catch (...) {
    OnNameChanged = hook;
    throw;
  }
  OnNameChanged = hook;
  if (old != Name())
    if (TCustomdxDBTreeListControl* grid = Grid()) grid->RenameSummaryItems(old, Name());
  OnNameChanged(this);
}

String TdxDBTreeListColumn::GetFieldText() { return FField ? FField->DisplayText() : String(); }

String TdxDBTreeListColumn::GetSummaryFooterText() {
  if (FSummaryFooterType == cstNone) return String();
  TFieldType type = ftUnknown;
  // A count over a date field is still a plain number, so its type stays ftUnknown; a date type is
  // passed on only for the other summaries.
  if (FSummaryFooterFieldRef && FSummaryFooterType != cstCount) {
    TFieldType t = FSummaryFooterFieldRef->DataType();
    if (t == ftDate || t == ftTime || t == ftDateTime) type = t;
  }
  return FormatSummaryValue(FSummaryFooterType, FSummaryFooterFormat, type, true, static_cast<Extended>(FSummaryFooterValue));
}

TVarType TdxDBTreeListColumn::GetValueVarType() {
  if (!FField) return varUnknown;
  switch (FField->DataType()) {
    case ftSmallint: return varSmallint;
    case ftInteger:
    // Word values reach 65535, too large for varSmallint, so they share the wider integer type.
    case ftWord:
    case ftAutoInc: return varInteger;
    case ftFloat: return varDouble;
    case ftCurrency:
    case ftBCD: return varCurrency;
    case ftDate:
    case ftTime:
    case ftDateTime: return varDate;
    default: return varString;
  }
}

void TdxDBTreeListColumn::SetFieldValue(TField* field, const String& text) {
  if (!field) return;
  TFieldType type = field->DataType();
  if (type != ftDate && type != ftTime && type != ftDateTime) {
    field->SetText(text);
    return;
  }
  // Empty text cannot be parsed as a date, so it clears the field instead.
  if (text.empty()) {
    field->Clear();
    return;
  }
  field->SetAsDateTime(type == ftTime ? StrToTime(text) : TextToDateValue(text));
}
