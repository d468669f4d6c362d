/*
 * Shows a dataset's records as rows of a grid and lets the user move, edit, select and delete
 * them. The data link reports dataset changes to the grid, which recounts its rows, follows the
 * active record and repaints; keys, mouse and scroll bar go the other way and move the dataset,
 * not the grid. Columns keep explicit values beside a set of assigned flags and otherwise derive
 * them from the field or grid. Layout goes through InternalLayout, held back by a lock counter
 * while several changes are made. Typed text waits in FEditText, marked by the link's modified
 * flag, until UpdateData hands it to the field.
 */
#include "platform/DBGrids.h"

#include <algorithm>

#include "platform/Dialogs.h"
#include "platform/Forms.h"

namespace {
constexpr Integer IndicatorWidth = 11;

// Runs f with the data link's active record at row, and puts it back.
template <class F>
void AtRecord(TDataLink* link, Integer row, F&& f) {
  Integer old = link->ActiveRecord();
  link->SetActiveRecord(row);
  try {
    // f can run event handlers that throw. The old position is restored on that path too, or the
    // fields would go on reading the record of the row that was being painted.
    f();
  } catch (...) {
    link->SetActiveRecord(old);
    throw;
  }
  link->SetActiveRecord(old);
}

const char* const SDeleteRecordQuestion = "Delete record?";
}  // namespace

// ===========================================================================
// TColumnTitle

IMPLEMENT_CLASS(TColumnTitle, p) {
  // The title properties are streamed only while their assigned flag is set. A derived value, such
  // as a caption taken from the field, is thus not frozen into the form and keeps following its
  // source.
  p.Prop("Alignment", &TColumnTitle::Alignment, &TColumnTitle::SetAlignment)
      .Stored([](TColumnTitle* t) { return t->Column() && t->Column()->AssignedValues().Contains(cvTitleAlignment); });
  p.Prop("Caption", &TColumnTitle::Caption, &TColumnTitle::SetCaption)
      .Stored([](TColumnTitle* t) { return t->Column() && t->Column()->AssignedValues().Contains(cvTitleCaption); });
  p.Prop("Color", &TColumnTitle::Color, &TColumnTitle::SetColor)
      .Idents(ColorIdentToInt, ColorIntToIdent)
      .Stored([](TColumnTitle* t) { return t->Column() && t->Column()->AssignedValues().Contains(cvTitleColor); });
  p.Prop("Font", &TColumnTitle::Font, &TColumnTitle::SetFont)
      .Stored([](TColumnTitle* t) { return t->Column() && t->Column()->AssignedValues().Contains(cvTitleFont); });
}

TColumnTitle::TColumnTitle(TColumn* column) : FColumn(column), FFont(new TFont()) {
  // Changes made to the font object in place reach the column through this handler, which marks
  // the title font as assigned.
  FFont->OnChange = TNotifyEvent(this, &TColumnTitle::FontChanged);
}

TColumnTitle::~TColumnTitle() { delete FFont; }

TPersistent* TColumnTitle::GetOwner() { return FColumn; }

// Copies just the values the source title had assigned, each through its setter so that the flag
// is set here too. Values this title has already assigned and the source has not are left alone;
// TColumn::Assign clears them beforehand with RestoreDefaults.
void TColumnTitle::Assign(TPersistent* source) {
  auto* s = dynamic_cast<TColumnTitle*>(source);
  if (!s) return TPersistent::Assign(source);
  TColumnValues a = s->FColumn ? s->FColumn->FAssigned : TColumnValues{};
  if (a.Contains(cvTitleAlignment)) SetAlignment(s->FAlignment);
  if (a.Contains(cvTitleCaption)) SetCaption(s->FCaption);
  if (a.Contains(cvTitleColor)) SetColor(s->FColor);
  if (a.Contains(cvTitleFont)) SetFont(s->FFont);
}

void TColumnTitle::FontChanged(TObject*) {
  // FSyncing is set while Font() copies the grid's title font in. Without the test that copy would
  // count as a user's choice and cut the title off from later changes of the grid's font.
  if (FSyncing || !FColumn) return;
  FColumn->FAssigned << cvTitleFont;
  FColumn->Changed(false);
}

TAlignment TColumnTitle::Alignment() const {
  return FColumn && FColumn->FAssigned.Contains(cvTitleAlignment) ? FAlignment : taLeftJustify;
}

void TColumnTitle::SetAlignment(TAlignment v) {
  FAlignment = v;
  if (!FColumn) return;
  FColumn->FAssigned << cvTitleAlignment;
  FColumn->Changed(false);
}

// An assigned caption wins, even an empty one, because the flag decides and not the text.
// Otherwise the field's display label is used, and the bare field name when no field can be found,
// for instance while the dataset is closed.
String TColumnTitle::Caption() const {
  if (FColumn && FColumn->FAssigned.Contains(cvTitleCaption)) return FCaption;
  if (!FColumn) return FCaption;
  if (TField* f = FColumn->Field()) return f->DisplayLabel();
  return FColumn->FieldName();
}

void TColumnTitle::SetCaption(const String& v) {
  FCaption = v;
  if (!FColumn) return;
  FColumn->FAssigned << cvTitleCaption;
  FColumn->Changed(false);
}

TColor TColumnTitle::Color() const {
  if (FColumn && FColumn->FAssigned.Contains(cvTitleColor)) return FColor;
  if (FColumn && FColumn->Grid()) return FColumn->Grid()->FixedColor();
  return clBtnFace;
}

void TColumnTitle::SetColor(TColor v) {
  FColor = v;
  if (!FColumn) return;
  FColumn->FAssigned << cvTitleColor;
  FColumn->Changed(false);
}

// An unassigned font is refreshed from the grid on each call, so the returned object is a copy
// that is current at the time of the call. Changing it through the pointer fires FontChanged and
// makes it assigned.
TFont* TColumnTitle::Font() {
  if (FColumn && !FColumn->FAssigned.Contains(cvTitleFont) && FColumn->Grid()) {
    FSyncing = true;
    FFont->Assign(FColumn->Grid()->TitleFont());
    FSyncing = false;
  }
  return FFont;
}

// Clears just the flags. The old values stay in their members, but the getters pass over them
// while the title belongs to a column.
void TColumnTitle::RestoreDefaults() {
  if (!FColumn) return;
  FColumn->FAssigned = FColumn->FAssigned - TColumnValues{cvTitleAlignment, cvTitleCaption, cvTitleColor, cvTitleFont};
  FColumn->Changed(false);
}

// ===========================================================================
// TColumn

IMPLEMENT_CLASS(TColumn, p) {
  // Builds the test for one flag. The flag is captured by value because the returned function is
  // kept by the property and outlives this call.
  auto assigned = [](TColumnValue v) {
    return [v](TColumn* c) { return c->AssignedValues().Contains(v); };
  };
  p.Prop("Alignment", &TColumn::Alignment, &TColumn::SetAlignment).Stored(assigned(cvAlignment));
  p.Prop("ButtonStyle", &TColumn::ButtonStyle, &TColumn::SetButtonStyle).Default(cbsAuto);
  p.Prop("Color", &TColumn::Color, &TColumn::SetColor).Idents(ColorIdentToInt, ColorIntToIdent).Stored(assigned(cvColor));
  p.Prop("FieldName", &TColumn::FieldName, &TColumn::SetFieldName);
  p.Prop("Font", &TColumn::Font, &TColumn::SetFont).Stored(assigned(cvFont));
  p.Prop("ReadOnly", &TColumn::ReadOnly, &TColumn::SetReadOnly).Stored(assigned(cvReadOnly));
  p.Prop("Title", &TColumn::Title, &TColumn::SetTitle);
  p.Prop("Width", &TColumn::Width, &TColumn::SetWidth).Stored(assigned(cvWidth));
  p.Prop("Visible", &TColumn::Visible, &TColumn::SetVisible).Default(true);
}

// The item joins its collection only once it is built: the collection tells
// the grid, which reads the columns.
TColumn::TColumn(TCollection* collection) : TCollectionItem(nullptr) {
  FTitle = new TColumnTitle(this);
  FFont = new TFont();
  FFont->OnChange = TNotifyEvent(this, &TColumn::FontChanged);
  SetCollection(collection);
}

TColumn::~TColumn() {
  // Leave the collection first, while the column is whole.
  SetCollection(nullptr);
  delete FTitle;
  delete FFont;
}

String TColumn::DisplayName() {
  if (!FFieldName.empty()) return FFieldName;
  return TCollectionItem::DisplayName();
}

// Resets this column first and then copies what the source had assigned, so that derived values
// stay derived in the copy. The update bracket turns the many Changed calls into one notice to the
// grid, and it is closed on an exception as well, or the collection would stay silent.
void TColumn::Assign(TPersistent* source) {
  auto* s = dynamic_cast<TColumn*>(source);
  if (!s) return TCollectionItem::Assign(source);
  if (Collection()) Collection()->BeginUpdate();
  try {
    RestoreDefaults();
    FFieldName = s->FFieldName;
    if (s->FAssigned.Contains(cvColor)) SetColor(s->FColor);
    if (s->FAssigned.Contains(cvWidth)) SetWidth(s->FWidth);
    if (s->FAssigned.Contains(cvFont)) SetFont(s->FFont);
    if (s->FAssigned.Contains(cvAlignment)) SetAlignment(s->FAlignment);
    if (s->FAssigned.Contains(cvReadOnly)) SetReadOnly(s->FReadOnly);
    FTitle->Assign(s->FTitle);
    // Written straight to the members, without Changed; the EndUpdate below tells the grid.
    FVisible = s->FVisible;
    FButtonStyle = s->FButtonStyle;
  } catch (...) {
    if (Collection()) Collection()->EndUpdate();
    throw;
  }
  if (Collection()) Collection()->EndUpdate();
}

TCustomDBGrid* TColumn::Grid() const {
  auto* cols = dynamic_cast<TDBGridColumns*>(Collection());
  return cols ? cols->Grid() : nullptr;
}

// Looks the field up by name on each call instead of keeping a pointer, so a closed or rebuilt
// dataset cannot leave a stale one behind. Callers must expect null: no grid, no name, no active
// dataset or no such field.
TField* TColumn::Field() {
  TCustomDBGrid* g = Grid();
  if (!g || FFieldName.empty()) return nullptr;
  TDataSet* ds = g->DataLink()->DataSet();
  if (!ds || !g->DataLink()->Active()) return nullptr;
  return ds->FindField(FFieldName);
}

// The column remembers the field's name, not the field; null clears the name.
void TColumn::SetField(TField* v) { SetFieldName(v ? v->FieldName() : String()); }

void TColumn::SetFieldName(const String& v) {
  if (FFieldName == v) return;
  FFieldName = v;
  Changed(false);
}

void TColumn::FontChanged(TObject*) {
  if (FSyncing) return;
  FAssigned << cvFont;
  Changed(false);
}

// The assigned value comes first, then the field's, then left. The other getters with a flag
// follow the same pattern with their own sources.
TAlignment TColumn::Alignment() {
  if (FAssigned.Contains(cvAlignment)) return FAlignment;
  if (TField* f = Field()) return f->Alignment();
  return taLeftJustify;
}

void TColumn::SetAlignment(TAlignment v) {
  FAlignment = v;
  FAssigned << cvAlignment;
  Changed(false);
}

TColor TColumn::Color() const {
  if (FAssigned.Contains(cvColor)) return FColor;
  if (TCustomDBGrid* g = Grid()) return g->Color();
  return clWindow;
}

void TColumn::SetColor(TColor v) {
  FColor = v;
  FAssigned << cvColor;
  Changed(false);
}

TFont* TColumn::Font() {
  // The copy from the grid runs under FSyncing, so that FontChanged does not set cvFont and the
  // column goes on following the grid's font.
  if (!FAssigned.Contains(cvFont))
    if (TCustomDBGrid* g = Grid()) {
      FSyncing = true;
      FFont->Assign(g->Font());
      FSyncing = false;
    }
  return FFont;
}

// Wide enough for the field's display width in zeros of the column font or for the title,
// whichever is larger, plus 4 pixels. With a display width of 10, a zero 7 pixels wide and a title
// of 85 pixels, that is max(70, 85) + 4 = 89.
Integer TColumn::DefaultWidth() {
  TCustomDBGrid* g = Grid();
  if (!g) return 64;
  TField* f = Field();
  if (!f) return g->DefaultColWidth();
  Integer w = f->DisplayWidth() * ScreenTextExtent(Font(), "0").cx;
  Integer tw = ScreenTextExtent(FTitle->Font(), FTitle->Caption()).cx;
  return std::max(w, tw) + 4;
}

Integer TColumn::Width() { return FAssigned.Contains(cvWidth) ? FWidth : DefaultWidth(); }

void TColumn::SetWidth(Integer v) {
  // An equal width is skipped only if it was assigned already. Setting a column to the width it
  // derives at the moment still pins it there.
  if (FAssigned.Contains(cvWidth) && FWidth == v) return;
  // A negative width becomes 0.
  FWidth = std::max<Integer>(v, 0);
  FAssigned << cvWidth;
  Changed(false);
}

// Tells just what was set on the column. Whether the field, the link or the grid forbids changes
// is tested in CanEditModify.
bool TColumn::ReadOnly() const { return FAssigned.Contains(cvReadOnly) && FReadOnly; }

void TColumn::SetReadOnly(bool v) {
  FReadOnly = v;
  FAssigned << cvReadOnly;
  Changed(false);
}

void TColumn::SetVisible(bool v) {
  if (FVisible == v) return;
  FVisible = v;
  Changed(true);
}

// Drops the flags of the column and its title, so the getters derive their values again. The field
// name, visibility and button style carry no flag and stay as they are.
void TColumn::RestoreDefaults() {
  FAssigned = FAssigned - TColumnValues{cvColor, cvWidth, cvFont, cvAlignment, cvReadOnly};
  FTitle->RestoreDefaults();
  Changed(false);
}

// ===========================================================================
// TDBGridColumns

IMPLEMENT_CLASS(TDBGridColumns, p) {}

TDBGridColumns::TDBGridColumns(TCustomDBGrid* grid) : TCollection(TColumn::StaticClass()), FGrid(grid) {}

TPersistent* TDBGridColumns::GetOwner() { return FGrid; }

// Columns built from the fields give way to the first one added by hand. The update bracket
// matters here: if the grid laid itself out right after Clear, InternalLayout would find no
// columns and build the default ones again.
TColumn* TDBGridColumns::Add() {
  if (Count() > 0 && State() == csDefault) {
    BeginUpdate();
    Clear();
    TColumn* c = static_cast<TColumn*>(TCollection::Add());
    EndUpdate();
    return c;
  }
  return static_cast<TColumn*>(TCollection::Add());
}

// One stored column is enough to make the set customized. An empty set counts as default, which is
// what lets InternalLayout fill it from the fields.
TDBGridColumnsState TDBGridColumns::State() const {
  for (Integer i = 0; i < Count(); ++i)
    if (Items(i)->IsStored()) return csCustomized;
  return csDefault;
}

void TDBGridColumns::SetState(TDBGridColumnsState v) {
  if (v == State()) return;
  if (v == csDefault) {
    Clear();
    if (FGrid) FGrid->LayoutChanged();
  } else {
    BeginUpdate();
    // Going to customized keeps the present columns and marks them as stored, so later changes of
    // the dataset's layout no longer replace them.
    for (Integer i = 0; i < Count(); ++i) Items(i)->FStored = true;
    EndUpdate();
  }
}

// Makes one column for each visible field, in field order, and none while the dataset is closed.
// Whatever was in the collection is lost, so callers first check that the state is default.
void TDBGridColumns::RebuildColumns() {
  if (!FGrid) return;
  TDataSet* ds = FGrid->DataLink()->DataSet();
  // Without this bracket Clear would start a layout, which would find the collection empty and
  // call back into this method.
  BeginUpdate();
  try {
    Clear();
    if (ds && FGrid->DataLink()->Active())
      for (Integer i = 0; i < ds->Fields()->Count(); ++i) {
        TField* f = ds->Fields()->Fields(i);
        if (!f->Visible()) continue;
        auto* c = static_cast<TColumn*>(TCollection::Add());
        c->FFieldName = f->FieldName();
        // Marks the column as built by the grid, so that State stays csDefault and the set is
        // neither streamed nor kept at the next rebuild.
        c->FStored = false;
      }
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TDBGridColumns::RestoreDefaults() {
  BeginUpdate();
  for (Integer i = 0; i < Count(); ++i) Items(i)->RestoreDefaults();
  EndUpdate();
}

// The item is not looked at: a change to one column lays out the whole grid, since it can shift
// the others. While the form loads nothing is done, and Loaded makes up for it with one layout.
void TDBGridColumns::Update(TCollectionItem*) {
  if (FGrid && !FGrid->ComponentState().Contains(csLoading)) FGrid->InternalLayout();
}

// ===========================================================================
// TBookmarkList

bool TBookmarkList::Find(const TBookmark& b, Integer& index) const {
  TDataSet* ds = FGrid->DataLink()->DataSet();
  auto it = std::lower_bound(FList.begin(), FList.end(), b, [&](const TBookmark& x, const TBookmark& y) {
    return ds ? ds->CompareBookmarks(x, y) < 0 : x < y;
  });
  index = Integer(it - FList.begin());
  return it != FList.end() && (ds ? ds->CompareBookmarks(*it, b) == 0 : *it == b);
}

Integer TBookmarkList::IndexOf(const TBookmark& b) const {
  Integer i;
  return Find(b, i) ? i : -1;
}

// Answers for the record the data link currently stands on, not for the grid's selected row.
// IsMultiSelected relies on this when it moves the link to another row before asking.
bool TBookmarkList::CurrentRowSelected() const {
  TDataSet* ds = FGrid->DataLink()->DataSet();
  if (!ds || !FGrid->DataLink()->Active() || ds->IsEmpty()) return false;
  return IndexOf(ds->Bookmark()) >= 0;
}

void TBookmarkList::SetCurrentRowSelected(bool v) {
  TDataSet* ds = FGrid->DataLink()->DataSet();
  if (!ds || !FGrid->DataLink()->Active() || ds->IsEmpty()) return;
  TBookmark b = ds->Bookmark();
  Integer i;
  bool has = Find(b, i);
  // Nothing to do when the row is already as wanted. This also keeps a bookmark from entering the
  // list twice when rowMove or a Shift click marks the same row again.
  if (has == v) return;
  // Find has left the insertion point in i, so putting the bookmark there keeps the list sorted.
  if (v) FList.insert(FList.begin() + i, b);
  else FList.erase(FList.begin() + i);
  FGrid->InvalidateRow(FGrid->Row());
}

void TBookmarkList::Clear() {
  if (FList.empty()) return;
  FList.clear();
  FGrid->Invalidate();
}

// Deletes the selected records, last one first, with the controls disabled so that the grid does
// not follow each jump.
void TBookmarkList::Delete() {
  TDataSet* ds = FGrid->DataLink()->DataSet();
  if (!ds) return;
  ds->DisableControls();
  try {
    while (!FList.empty()) {
      ds->GotoBookmark(FList.back());
      ds->Delete();
      // The bookmark goes only after its record is gone. If a deletion throws, that record and
      // those not yet reached are still selected.
      FList.pop_back();
    }
  } catch (...) {
    ds->EnableControls();
    throw;
  }
  ds->EnableControls();
}

// Drops bookmarks whose records no longer exist and returns true if there were any. Erasing keeps
// the order of the rest, so the list stays sorted.
bool TBookmarkList::Refresh() {
  TDataSet* ds = FGrid->DataLink()->DataSet();
  if (!ds) return false;
  std::size_t before = FList.size();
  std::erase_if(FList, [&](const TBookmark& b) { return !ds->BookmarkValid(b); });
  if (FList.size() != before) FGrid->Invalidate();
  return FList.size() != before;
}

// ===========================================================================
// TGridDataLink

IMPLEMENT_CLASS(TGridDataLink, p) {}

void TGridDataLink::ActiveChanged() {
  if (FGrid) FGrid->LinkActive(Active());
  FModified = false;
}

void TGridDataLink::DataSetChanged() {
  if (FGrid) FGrid->DataChanged();
  FModified = false;
}

void TGridDataLink::DataSetScrolled(Integer distance) {
  if (FGrid) FGrid->Scroll(distance);
}

// Setting field to null tells the caller that this grid has taken the request. That happens only
// if the selection really arrived at the field, as the move can be refused, and the focus hook
// reported success; otherwise the field is left for another control.
void TGridDataLink::FocusControl(TField*& field) {
  if (!FGrid || !field) return;
  for (TColumn* c : FGrid->VisibleColumns())
    if (c->Field() == field) {
      FGrid->SetSelectedField(field);
      if (FGrid->SelectedField() == field && FocusDataControl && FocusDataControl(FGrid)) field = nullptr;
      return;
    }
}

void TGridDataLink::EditingChanged() {
  if (FGrid) FGrid->EditingChanged();
}

void TGridDataLink::LayoutChanged() {
  if (FGrid) {
    // Default columns mirror the fields and are built anew; customized ones are kept and just laid
    // out again.
    if (FGrid->Columns()->State() == csDefault) FGrid->Columns()->RebuildColumns();
    FGrid->LayoutChanged();
  }
}

void TGridDataLink::RecordChanged(TField* field) {
  if (FGrid) FGrid->RecordChanged(field);
  FModified = false;
}

void TGridDataLink::UpdateData() {
  // Handing text to a field can make the dataset ask for pending data again. The flag ends that
  // nested call at once, and it is cleared on an exception so that a refused text can be tried
  // again.
  if (FInUpdateData || !FGrid) return;
  FInUpdateData = true;
  try {
    FGrid->UpdateData();
  } catch (...) {
    FInUpdateData = false;
    throw;
  }
  FInUpdateData = false;
}

// ===========================================================================
// TCustomDBGrid

IMPLEMENT_CLASS(TCustomDBGrid, p) {
  // Columns built from the fields are not streamed, since they are built again when the dataset
  // opens.
  p.Prop("Columns", &TCustomDBGrid::Columns, &TCustomDBGrid::SetColumns)
      .Stored([](TCustomDBGrid* g) { return g->Columns()->State() == csCustomized; });
  p.Prop("DataSource", &TCustomDBGrid::DataSource, &TCustomDBGrid::SetDataSource);
  p.Prop("DefaultDrawing", &TCustomDBGrid::DefaultDrawing, &TCustomDBGrid::SetDefaultDrawing).Default(true);
  p.Prop("FixedColor", &TCustomDBGrid::FixedColor, &TCustomDBGrid::SetFixedColor)
      .Default(clBtnFace)
      .Idents(ColorIdentToInt, ColorIntToIdent);
  p.Prop("Options", &TCustomDBGrid::Options, &TCustomDBGrid::SetOptions)
      .Default(TDBGridOptions{dgEditing, dgTitles, dgIndicator, dgColumnResize, dgColLines, dgRowLines, dgTabs,
                              dgConfirmDelete, dgCancelOnExit});
  p.Prop("ReadOnly", &TCustomDBGrid::ReadOnly, &TCustomDBGrid::SetReadOnly).Default(false);
  p.Prop("TitleFont", &TCustomDBGrid::TitleFont, &TCustomDBGrid::SetTitleFont);
  p.Prop("OnCellClick", &TCustomDBGrid::OnCellClick);
  p.Prop("OnColEnter", &TCustomDBGrid::OnColEnter);
  p.Prop("OnColExit", &TCustomDBGrid::OnColExit);
  p.Prop("OnColumnMoved", &TCustomDBGrid::OnColumnMoved);
  p.Prop("OnDrawDataCell", &TCustomDBGrid::OnDrawDataCell);
  p.Prop("OnDrawColumnCell", &TCustomDBGrid::OnDrawColumnCell);
  p.Prop("OnEditButtonClick", &TCustomDBGrid::OnEditButtonClick);
  p.Prop("OnTitleClick", &TCustomDBGrid::OnTitleClick);
}

// Starts with one title row, one indicator column and one data cell, so that the current cell {1,
// 1} exists before any data is there.
TCustomDBGrid::TCustomDBGrid(TComponent* owner)
    : TCustomGrid(owner),
      FDataLink(new TGridDataLink(this)),
      FColumns(new TDBGridColumns(this)),
      FTitleFont(new TFont()),
      FBookmarks(this) {
  FColumns->SetPropName("Columns");
  FTitleFont->Assign(Font());
  // Attached after the Assign above, so that copying the font does not start a layout in a grid
  // that is only half set up.
  FTitleFont->OnChange = TNotifyEvent([this](TObject*) { LayoutChanged(); });
  FColCount = 2;
  FRowCount = 2;
  FFixedCols = 1;
  FFixedRows = 1;
  FCurrent = FAnchor = FTopLeft = {1, 1};
  FWidth = 320;
  FHeight = 120;
  ApplyGridOptions();
  InternalLayout();
}

TCustomDBGrid::~TCustomDBGrid() {
  // The link is cut while columns and fonts still exist, because the link's notices, such as
  // LinkActive, use the columns.
  FDataLink->SetDataSource(nullptr);
  // Columns ask the grid for its link while they go.
  delete FColumns;
  // Set to null because VisibleColumns and InternalLayout test it, and may still be called while
  // the rest of the grid is torn down.
  FColumns = nullptr;
  delete FDataLink;
  FDataLink = nullptr;
  delete FTitleFont;
}

void TCustomDBGrid::SetDataSource(TDataSource* v) {
  if (v == FDataLink->DataSource()) return;
  if (FDataLink->DataSource()) FDataLink->DataSource()->RemoveFreeNotification(this);
  // Bookmarks belong to the old dataset and mean nothing in the next. The list is cleared
  // directly, as the layout that LinkActive runs below repaints the grid anyway.
  FBookmarks.FList.clear();
  FDataLink->SetDataSource(v);
  if (v) v->FreeNotification(this);
  LinkActive(FDataLink->Active());
}

void TCustomDBGrid::Notification(TComponent* component, TOperation operation) {
  TCustomGrid::Notification(component, operation);
  // The data source is being destroyed elsewhere, so the link must let go of it. FDataLink is
  // tested because notices can also come during the grid's own destruction.
  if (operation == opRemove && FDataLink && component == FDataLink->DataSource()) SetDataSource(nullptr);
}

void TCustomDBGrid::Loaded() {
  TCustomGrid::Loaded();
  LayoutChanged();
}

void TCustomDBGrid::CreateWnd() {
  TCustomGrid::CreateWnd();
  InternalLayout();
}

void TCustomDBGrid::SetOptions(TDBGridOptions v) {
  if (v == FOptions) return;
  // Selecting whole rows rules out a cell editor, so dgRowSelect removes both editor options,
  // whatever the caller passed with it.
  if (v.Contains(dgRowSelect)) v = v - TDBGridOptions{dgEditing, dgAlwaysShowEditor};
  bool multiGone = FOptions.Contains(dgMultiSelect) && !v.Contains(dgMultiSelect);
  FOptions = v;
  if (multiGone) FBookmarks.Clear();
  ApplyGridOptions();
  LayoutChanged();
}

// Translates the grid's own options into those of the base class. One option can stand for
// several: dgColumnResize allows sizing as well as moving columns. The layout lock collects
// layouts asked for on the way into a single one at EndLayout.
void TCustomDBGrid::ApplyGridOptions() {
  TGridOptions g{goDrawFocusSelected};
  if (FOptions.Contains(dgColLines)) g = g + TGridOptions{goFixedVertLine, goVertLine};
  if (FOptions.Contains(dgRowLines)) g = g + TGridOptions{goFixedHorzLine, goHorzLine};
  if (FOptions.Contains(dgColumnResize)) g = g + TGridOptions{goColSizing, goColMoving};
  if (FOptions.Contains(dgTabs)) g << goTabs;
  if (FOptions.Contains(dgRowSelect)) g << goRowSelect;
  if (FOptions.Contains(dgEditing)) g << goEditing;
  if (FOptions.Contains(dgAlwaysShowEditor)) g << goAlwaysShowEditor;
  BeginLayout();
  try {
    TCustomGrid::SetOptions(g);
  } catch (...) {
    EndLayout();
    throw;
  }
  EndLayout();
}

void TCustomDBGrid::SetReadOnly(bool v) {
  FReadOnly = v;
  if (v) HideEditor();
  Invalidate();
}

void TCustomDBGrid::SetFixedColor(TColor v) {
  TCustomGrid::SetFixedColor(v);
  Invalidate();
}

// ---- Layout ----

std::vector<TColumn*> TCustomDBGrid::VisibleColumns() const {
  std::vector<TColumn*> out;
  if (!FColumns) return out;
  for (Integer i = 0; i < FColumns->Count(); ++i)
    if (FColumns->Items(i)->Visible()) out.push_back(FColumns->Items(i));
  return out;
}

// Raw columns count the indicator, data columns do not, and hidden columns have no number at all.
// With an indicator, raw column 1 is the first visible column. The indicator and anything out of
// range give null.
TColumn* TCustomDBGrid::ColumnAt(Integer rawCol) const {
  auto cols = VisibleColumns();
  Integer i = RawToDataColumn(rawCol);
  return i >= 0 && i < Integer(cols.size()) ? cols[std::size_t(i)] : nullptr;
}

bool TCustomDBGrid::AcquireLayoutLock() {
  if (FLayoutLock > 0) return false;
  ++FLayoutLock;
  return true;
}

// Just the outermost call runs the layout, and only if one was asked for while the lock was held.
// Each BeginLayout needs its EndLayout, on exceptions too, or the grid would never lay itself out
// again.
void TCustomDBGrid::EndLayout() {
  if (--FLayoutLock == 0 && FLayoutPending) {
    FLayoutPending = false;
    InternalLayout();
  }
}

void TCustomDBGrid::LayoutChanged() { InternalLayout(); }

Integer TCustomDBGrid::VisibleDataRowCount() {
  // Before the window exists, the size set on the control stands in for the client area.
  TRect cr = HandleAllocated() ? GetClientRect() : TRect{0, 0, FWidth, FHeight};
  Integer lw = FOptions.Contains(dgRowLines) ? FGridLineWidth : 0;
  Integer top = FOptions.Contains(dgTitles) ? GetRowHeights(0) + lw : 0;
  // Counts whole rows. With a height of 120, a title of 17, rows of 17 and lines of 1, this is
  // (120 - 18) / 18 = 5. The divisor is kept at 1 or more, and the result too, so the link has
  // room for the active record.
  Integer n = (cr.Height() - top) / std::max<Integer>(1, FDefaultRowHeight + lw);
  return std::max<Integer>(1, n);
}

// Computes columns, row heights, the link's buffer size and the current cell anew. While locked it
// just notes the wish for EndLayout. It holds the lock itself, because rebuilding columns and
// resizing the buffer call back into the grid.
void TCustomDBGrid::InternalLayout() {
  if (ComponentState().Contains(csLoading) || ComponentState().Contains(csDestroying) || !FColumns) return;
  if (FLayoutLock > 0) {
    FLayoutPending = true;
    return;
  }
  BeginLayout();
  try {
    if (FDataLink->Active() && FColumns->Count() == 0 && FColumns->State() == csDefault) FColumns->RebuildColumns();
    auto cols = VisibleColumns();
    Integer ind = IndicatorOffset(), title = TitleOffset();
    // Row heights from the fonts: the data rows from the grid's, the titles from the title font.
    Integer rowH = ScreenTextExtent(Font(), "Wg").cy + 3 + (FOptions.Contains(dgRowLines) ? 1 : 0);
    Integer titleH = ScreenTextExtent(FTitleFont, "Wg").cy + 4;
    FDefaultRowHeight = rowH;
    // At least one data column is counted, even with no visible columns. This keeps FFixedCols <=
    // FColCount - 1, which the std::clamp calls below require.
    FColCount = ind + std::max<Integer>(1, Integer(cols.size()));
    FFixedCols = ind;
    FColWidths.assign(std::size_t(FColCount), FDefaultColWidth);
    if (ind) FColWidths[0] = IndicatorWidth;
    for (std::size_t i = 0; i < cols.size(); ++i) FColWidths[std::size_t(ind) + i] = cols[i]->Width();
    FFixedRows = title;
    // Without titles the height list stays empty. With them it holds one entry per row, the first
    // one being the title's, and UpdateRowCount keeps its length in step with FRowCount.
    FRowHeights.clear();
    if (title) {
      FRowHeights.assign(std::size_t(std::max(FRowCount, title + 1)), rowH);
      FRowHeights[0] = titleH;
    }
    FTopLeft.Y = FFixedRows;
    FTopLeft.X = std::clamp(FTopLeft.X, FFixedCols, FColCount - 1);
    FCurrent.X = std::clamp(FCurrent.X, FFixedCols, FColCount - 1);
    FAnchor.X = FCurrent.X;
    // Must come after the row heights are set, since VisibleDataRowCount reads them, and before
    // UpdateRowCount, which asks the link how many records it now holds.
    if (FDataLink->Active()) FDataLink->SetBufferCount(VisibleDataRowCount());
    UpdateRowCount();
    UpdateActive();
  } catch (...) {
    // The counter is lowered by hand rather than with EndLayout, which could start another layout
    // while the error is on its way out.
    --FLayoutLock;
    throw;
  }
  --FLayoutLock;
  // Requests noted since the lock was taken came from this very layout and are already met. Left
  // set, the flag would make the next EndLayout run a needless one.
  FLayoutPending = false;
  Invalidate();
  UpdateScrollBars();
  UpdateEdit();
}

// The grid has as many data rows as the link has records in its buffer, but at least one, so that
// an empty dataset still has a blank row for the current cell. With a title row and 5 records
// FRowCount is 6.
void TCustomDBGrid::UpdateRowCount() {
  Integer title = TitleOffset();
  Integer n = FDataLink->Active() ? FDataLink->RecordCount() : 0;
  FRowCount = title + std::max<Integer>(1, n);
  if (!FRowHeights.empty()) FRowHeights.resize(std::size_t(FRowCount), FDefaultRowHeight);
  FTopLeft.Y = FFixedRows;
  FCurrent.Y = std::clamp(FCurrent.Y, FFixedRows, FRowCount - 1);
  FAnchor.Y = std::clamp(FAnchor.Y, FFixedRows, FRowCount - 1);
}

// Makes the current row follow the link's active record. FCurrent.Y is set directly and not
// through MoveColRow, as the dataset has already moved and nothing is left to be asked or saved.
void TCustomDBGrid::UpdateActive() {
  if (!FDataLink->Active()) return;
  Integer row = TitleOffset() + FDataLink->ActiveRecord();
  row = std::clamp(row, FFixedRows, FRowCount - 1);
  if (row == FCurrent.Y) return;
  InvalidateRow(FCurrent.Y);
  FCurrent.Y = row;
  FAnchor = FCurrent;
  InvalidateRow(row);
}

void TCustomDBGrid::LinkActive(bool value) {
  if (!value) HideEditor();
  // Bookmarks do not outlive the opening or closing of the dataset.
  FBookmarks.FList.clear();
  // Default columns come and go with the dataset, while customized ones stay when it closes.
  if (FColumns->State() == csDefault) {
    if (value) FColumns->RebuildColumns();
    else FColumns->Clear();
  }
  InternalLayout();
}

void TCustomDBGrid::DataChanged() {
  if (!HandleAllocated() && !FDataLink->Active()) return;
  UpdateRowCount();
  UpdateActive();
  Invalidate();
  UpdateScrollBars();
  if (FEditorMode && FInplaceEdit && FInplaceEdit->Visible()) UpdateEdit();
}

// The distance is not used: the rows are counted again and repainted as a whole.
void TCustomDBGrid::Scroll(Integer distance) {
  (void)distance;
  UpdateRowCount();
  UpdateActive();
  Invalidate();
  UpdateScrollBars();
  if (FEditorMode && FInplaceEdit && FInplaceEdit->Visible()) UpdateEdit();
}

void TCustomDBGrid::EditingChanged() {
  // Only the mark in the indicator changes between browsing and editing, so one cell is repainted.
  if (FOptions.Contains(dgIndicator)) InvalidateCell(0, FCurrent.Y);
}

void TCustomDBGrid::RecordChanged(TField* field) {
  Invalidate();
  // The field changed by code shows in the editor that stands on it.
  if (FEditorMode && FInplaceEdit && FInplaceEdit->Visible() && (!field || field == SelectedField()) &&
      !FDataLink->Modified())
    FInplaceEdit->UpdateContents();
}

// Hands the pending text to the field of the current column. It must therefore run before
// FCurrent.X changes.
void TCustomDBGrid::UpdateData() {
  if (!FDataLink->Modified()) return;
  TField* f = SelectedField();
  // A text the field refuses stays in the cell to be mended.
  if (f) f->SetText(FEditText);
  // Reached only if SetText did not throw, so a refused text remains pending.
  FDataLink->SetModified(false);
}

// ---- Columns and selection ----

Integer TCustomDBGrid::FieldCount() { return Integer(VisibleColumns().size()); }

TField* TCustomDBGrid::Fields(Integer i) {
  auto cols = VisibleColumns();
  return i >= 0 && i < Integer(cols.size()) ? cols[std::size_t(i)]->Field() : nullptr;
}

Integer TCustomDBGrid::SelectedIndex() { return RawToDataColumn(FCurrent.X); }

void TCustomDBGrid::SetSelectedIndex(Integer v) { MoveColRow(DataToRawColumn(v), FCurrent.Y, true, true); }

TField* TCustomDBGrid::SelectedField() {
  TColumn* c = ColumnAt(FCurrent.X);
  return c ? c->Field() : nullptr;
}

void TCustomDBGrid::SetSelectedField(TField* v) {
  if (!v) return;
  auto cols = VisibleColumns();
  for (std::size_t i = 0; i < cols.size(); ++i)
    if (cols[i]->Field() == v) {
      SetSelectedIndex(Integer(i));
      return;
    }
}

bool TCustomDBGrid::SelectCell(Integer aCol, Integer aRow) {
  // Runs just for a change of column. If the field refuses the text, the exception leaves here and
  // the selection stays on the cell.
  if (aCol != FCurrent.X && !FSyncing) {
    // The text typed into the cell left behind goes to its field first.
    if (FDataLink->Modified()) UpdateData();
    ColExit();
  }
  return TCustomGrid::SelectCell(aCol, aRow);
}

void TCustomDBGrid::DoCellChanged() {
  // FLastCol remembers the column last reported, so that moving between records does not fire
  // OnColEnter.
  if (FCurrent.X != FLastCol) {
    FLastCol = FCurrent.X;
    ColEnter();
  }
}

void TCustomDBGrid::ColEnter() {
  if (OnColEnter) OnColEnter(this);
}

void TCustomDBGrid::ColExit() {
  if (OnColExit) OnColExit(this);
}

void TCustomDBGrid::CellClick(TColumn* column) {
  if (OnCellClick) OnCellClick(column);
}

void TCustomDBGrid::TitleClick(TColumn* column) {
  if (OnTitleClick) OnTitleClick(column);
}

void TCustomDBGrid::EditButtonClick() {
  if (OnEditButtonClick) OnEditButtonClick(this);
}

// Takes raw column numbers and ignores the move if either is not a visible column.
void TCustomDBGrid::ColumnMoved(Integer fromIndex, Integer toIndex) {
  auto cols = VisibleColumns();
  Integer from = RawToDataColumn(fromIndex), to = RawToDataColumn(toIndex);
  if (from < 0 || to < 0 || from >= Integer(cols.size()) || to >= Integer(cols.size())) return;
  BeginLayout();
  try {
    // The collection also holds hidden columns, so the target's own index is used, not its visible
    // position. With A, hidden B, C and D, moving A onto D is from 0 to 2 among the visible ones
    // but sets index 3.
    cols[std::size_t(from)]->SetIndex(cols[std::size_t(to)]->Index());
  } catch (...) {
    EndLayout();
    throw;
  }
  EndLayout();
  if (OnColumnMoved) OnColumnMoved(this, from, to);
}

void TCustomDBGrid::ColWidthsChanged() {
  // A column sized with the mouse keeps its width.
  if (FLayoutLock == 0 && FColumns) {
    auto cols = VisibleColumns();
    Integer ind = IndicatorOffset();
    BeginLayout();
    for (std::size_t i = 0; i < cols.size(); ++i) {
      Integer w = GetColWidths(Integer(i) + ind);
      // Only widths that differ are written, because SetWidth marks the width as assigned. Columns
      // the user did not touch go on deriving theirs.
      if (w != cols[i]->Width()) cols[i]->SetWidth(w);
    }
    // The grid already has these widths, so the layout requested by SetWidth is dropped and the
    // lock released by hand; EndLayout would run it.
    FLayoutPending = false;
    --FLayoutLock;
  }
  TCustomGrid::ColWidthsChanged();
}

void TCustomDBGrid::TopLeftChanged() {
  TCustomGrid::TopLeftChanged();
  Invalidate();
}

// ---- Editing ----

bool TCustomDBGrid::CanEditShow() {
  if (!FOptions.Contains(dgEditing) || FOptions.Contains(dgRowSelect) || !FDataLink->Active()) return false;
  TField* f = SelectedField();
  if (!f || f->IsBlob()) return false;
  return TCustomGrid::CanEditShow();
}

// Not a mere question: when the checks pass, it puts the dataset into edit mode. The answer is
// read back from Editing, since Edit may leave the dataset as it was.
bool TCustomDBGrid::CanEditModify() {
  if (FReadOnly || !FDataLink->Active() || FDataLink->ReadOnly()) return false;
  TColumn* c = ColumnAt(FCurrent.X);
  TField* f = c ? c->Field() : nullptr;
  if (!c || c->ReadOnly() || !f || !f->CanModify() || f->IsBlob()) return false;
  FDataLink->Edit();
  return FDataLink->Editing();
}

bool TCustomDBGrid::CanEditAcceptKey(char key) {
  TField* f = SelectedField();
  return f && f->IsValidChar(key);
}

Integer TCustomDBGrid::GetEditLimit() {
  TField* f = SelectedField();
  return f && f->DataType() == ftString ? f->Size() : 0;
}

String TCustomDBGrid::GetEditText(Integer aCol, Integer aRow) {
  (void)aRow;
  TColumn* c = ColumnAt(aCol);
  // Text typed but not yet handed over takes precedence over the field's value, so that an editor
  // asking again gets the user's typing back. FEditText belongs to the current column alone.
  if (FDataLink->Modified() && aCol == FCurrent.X) return FEditText;
  TField* f = c ? c->Field() : nullptr;
  return f ? f->Text() : String();
}

void TCustomDBGrid::SetEditText(Integer aCol, Integer aRow, const String& value) {
  (void)aCol;
  (void)aRow;
  FEditText = value;
  // Text that arrives while the dataset is not being edited is remembered but not marked, so
  // UpdateData will not write it.
  if (FDataLink->Editing()) FDataLink->SetModified(true);
}

// ---- Painting ----

bool TCustomDBGrid::IsMultiSelected(Integer dataRow) {
  if (!FOptions.Contains(dgMultiSelect) || FBookmarks.Count() == 0) return false;
  bool sel = false;
  // Bookmarks are read from the record the link stands on, so the link visits the row for the test
  // and returns. Without a selection the check above spares this for each painted cell.
  AtRecord(FDataLink, dataRow, [&] { sel = FBookmarks.CurrentRowSelected(); });
  return sel;
}

// Marks the current record with an I-beam while editing, an asterisk while inserting and an arrow
// otherwise, plus a dot at the left if the row is selected. The shapes are drawn around the centre
// of the cell.
void TCustomDBGrid::DrawIndicator(TCanvas* c, const TRect& r, TDataSetState state, bool multiSelected) {
  c->Brush()->SetColor(FixedColor());
  c->FillRect(r);
  Integer cx = r.Left + r.Width() / 2, cy = r.Top + r.Height() / 2;
  c->Pen()->SetColor(clBlack);
  c->Brush()->SetColor(clBlack);
  if (state == dsEdit) {
    // An I-beam.
    c->MoveTo(cx - 2, cy - 5);
    // LineTo does not paint its end point, so the far ends lie one pixel further out: from cx - 2
    // to cx + 3 gives five pixels with cx in the middle.
    c->LineTo(cx + 3, cy - 5);
    c->MoveTo(cx, cy - 5);
    c->LineTo(cx, cy + 5);
    c->MoveTo(cx - 2, cy + 5);
    c->LineTo(cx + 3, cy + 5);
  } else if (state == dsInsert) {
    // An asterisk.
    c->MoveTo(cx - 3, cy);
    c->LineTo(cx + 4, cy);
    c->MoveTo(cx, cy - 3);
    c->LineTo(cx, cy + 4);
    c->MoveTo(cx - 2, cy - 2);
    c->LineTo(cx + 3, cy + 3);
    c->MoveTo(cx + 2, cy - 2);
    c->LineTo(cx - 3, cy + 3);
  } else {
    // The arrow of the current record.
    TPoint pts[3] = {{cx - 2, cy - 4}, {cx + 2, cy}, {cx - 2, cy + 4}};
    c->Polygon(pts, 3);
  }
  if (multiSelected) {
    c->Brush()->SetColor(clBlack);
    c->Ellipse(r.Left + 1, cy - 2, r.Left + 5, cy + 2);
  }
}

// Paints an indicator, title or data cell. The state passed in is not used; highlight and focus
// are worked out from the link's active record, which also covers rows chosen by bookmark.
void TCustomDBGrid::DrawCell(Integer aCol, Integer aRow, const TRect& rect, TGridDrawState state) {
  TCanvas* c = Canvas();
  Integer ind = IndicatorOffset(), title = TitleOffset();
  if (aCol < ind) {
    c->Brush()->SetColor(FixedColor());
    c->FillRect(rect);
    if (aRow >= title && FDataLink->Active()) {
      Integer dataRow = aRow - title;
      bool multi = IsMultiSelected(dataRow);
      if (dataRow == FDataLink->ActiveRecord()) DrawIndicator(c, rect, FDataLink->DataSet()->State(), multi);
      else if (multi) {
        c->Brush()->SetColor(clBlack);
        Integer cy = rect.Top + rect.Height() / 2;
        c->Ellipse(rect.Left + 3, cy - 2, rect.Left + 7, cy + 2);
      }
    }
    return;
  }
  TColumn* col = ColumnAt(aCol);
  if (aRow < title) {
    c->Brush()->SetColor(col ? col->Title()->Color() : FixedColor());
    c->FillRect(rect);
    if (!col) return;
    c->Font()->Assign(col->Title()->Font());
    TRect r = rect;
    DrawCellText(c, r, col->Title()->Caption(), col->Title()->Alignment());
    return;
  }
  Integer dataRow = aRow - title;
  // Cells without a record, such as the blank row of an empty dataset, get just the grid's colour.
  if (!col || !FDataLink->Active() || dataRow >= FDataLink->RecordCount()) {
    c->Brush()->SetColor(Color());
    c->FillRect(rect);
    return;
  }
  bool current = dataRow == FDataLink->ActiveRecord();
  // Without focus the highlight disappears unless dgAlwaysShowSelection is set, which is why the
  // focus messages in Dispatch repaint the grid.
  bool showSel = IsActiveControl() || FOptions.Contains(dgAlwaysShowSelection);
  bool editing = FEditorMode && FInplaceEdit && FInplaceEdit->Visible();
  bool highlight;
  if (FOptions.Contains(dgRowSelect)) highlight = current && showSel;
  else highlight = current && aCol == FCurrent.X && showSel && !editing;
  highlight = highlight || IsMultiSelected(dataRow);
  TGridDrawState st;
  if (highlight) st << gdSelected;
  if (current && aCol == FCurrent.X) st << gdFocused;
  c->Font()->Assign(col->Font());
  c->Brush()->SetColor(col->Color());
  // Comes after the column's font and colour are set, as assigning the font would bring its own
  // text colour back.
  if (highlight) {
    c->Brush()->SetColor(clHighlight);
    c->Font()->SetColor(clHighlightText);
  }
  // The link stands on the row being painted, so field texts, and what the handlers read from the
  // dataset, belong to that record. Handlers run after the default drawing and can paint over it;
  // OnDrawDataCell is called just for default columns.
  AtRecord(FDataLink, dataRow, [&] {
    if (FDefaultDrawing) DefaultDrawColumnCell(rect, RawToDataColumn(aCol), col, st);
    if (FColumns->State() == csDefault) DrawDataCell(rect, col->Field(), st);
    DrawColumnCell(rect, RawToDataColumn(aCol), col, st);
  });
}

void TCustomDBGrid::DefaultDrawColumnCell(const TRect& rect, Integer dataCol, TColumn* column, TGridDrawState state) {
  (void)dataCol;
  (void)state;
  TField* f = column ? column->Field() : nullptr;
  String text = f ? f->DisplayText() : String();
  Canvas()->Brush()->SetStyle(bsSolid);
  DrawCellText(Canvas(), rect, text, column ? column->Alignment() : taLeftJustify);
}

void TCustomDBGrid::DefaultDrawDataCell(const TRect& rect, TField* field, TGridDrawState state) {
  (void)state;
  String text = field ? field->DisplayText() : String();
  DrawCellText(Canvas(), rect, text, field ? field->Alignment() : taLeftJustify);
}

void TCustomDBGrid::DrawDataCell(const TRect& rect, TField* field, TGridDrawState state) {
  if (OnDrawDataCell) OnDrawDataCell(this, rect, field, state);
}

void TCustomDBGrid::DrawColumnCell(const TRect& rect, Integer dataCol, TColumn* column, TGridDrawState state) {
  if (OnDrawColumnCell) OnDrawColumnCell(this, rect, dataCol, column, state);
}

// ---- Scroll bar ----

// The bar stands for the dataset's records, not for the grid's rows (the records
// the buffer holds). The grid's own update asks for it, so that the bar it shows
// is the one set here, also after showing it resized the grid.
void TCustomDBGrid::UpdateVertScrollBar() {
  // Showing or hiding the bar changes the client size, and the size message leads through
  // InternalLayout back here. The flag stops that round.
  if (FSyncing) return;
  FSyncing = true;
  try {
    // With no active dataset the structure stays at zero. Windows hides a bar with an empty range.
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    TDataSet* ds = FDataLink->DataSet();
    if (FDataLink->Active() && ds) {
      Integer n = ds->RecordCount(), no = ds->RecNo();
      Integer page = VisibleDataRowCount();
      if (n > 0 && no > 0) {
        si.nMin = 0;
        // Records count from 1, the bar from 0. With 100 records, a page of 10 and record 25
        // current, the range is 0 to 99, the page 10 and the position 24. If all records fit on a
        // page, the range is empty and the bar goes away.
        si.nMax = n > page ? n - 1 : 0;
        si.nPage = UINT(n > page ? page : 0);
        si.nPos = no - 1;
      } else {
        // Without record numbers: top, middle or bottom.
        si.nMin = 0;
        si.nMax = 4;
        si.nPage = 0;
        si.nPos = ds->Bof() ? 0 : ds->Eof() ? 4 : 2;
      }
    }
    SetScrollInfo(FHandle, SB_VERT, &si, true);
  } catch (...) {
    FSyncing = false;
    throw;
  }
  FSyncing = false;
}

// ---- Keyboard ----

void TCustomDBGrid::MoveRecords(Integer distance) {
  // The grid's own selection is not touched here; it follows when the link reports the move.
  TDataSet* ds = FDataLink->DataSet();
  if (!ds || !FDataLink->Active()) return;
  if (distance != 0) ds->MoveBy(distance);
}

// Row keys move the dataset, and keys that stay within a record go to GridKeyDown. The inherited
// call comes first, so that a key already handled, set to 0, ends here. Without an active dataset
// all keys act on the plain grid.
void TCustomDBGrid::KeyDown(Word& key, TShiftState shift) {
  TCustomControl::KeyDown(key, shift);
  if (key == 0) return;
  TDataSet* ds = FDataLink->Active() ? FDataLink->DataSet() : nullptr;
  if (!ds) return GridKeyDown(key, shift);
  bool ctrl = shift.Contains(ssCtrl);
  bool multi = FOptions.Contains(dgMultiSelect);
  // With multiple selection, Shift and a row key choose the rows passed over;
  // a row key alone drops the choice.
  auto rowMove = [&](auto&& move) {
    if (multi && shift.Contains(ssShift)) {
      FBookmarks.SetCurrentRowSelected(true);
      move();
      FBookmarks.SetCurrentRowSelected(true);
    } else {
      if (multi) FBookmarks.Clear();
      move();
    }
  };
  Integer page = VisibleDataRowCount();
  switch (key) {
    case VK_UP:
      rowMove([&] {
        // An empty new record is dropped rather than kept.
        if (ds->State() == dsInsert && !ds->Modified() && !FDataLink->Modified()) ds->Cancel();
        else ds->Prior();
      });
      break;
    case VK_DOWN:
      rowMove([&] {
        if (ds->State() == dsInsert && !ds->Modified() && !FDataLink->Modified()) {
          // On an untouched new record at the end nothing happens, so holding the Down key does
          // not pile up empty records.
          if (ds->Eof()) return;
          ds->Cancel();
          return;
        }
        ds->Next();
        // Eof is set once Next finds no further record. Down on the last record therefore appends
        // one, provided that grid, dataset, link and the source's AutoEdit all permit it.
        if (ds->Eof() && FOptions.Contains(dgEditing) && !FReadOnly && ds->CanModify() && !FDataLink->ReadOnly() &&
            FDataLink->DataSource()->AutoEdit())
          ds->Append();
      });
      break;
    case VK_PRIOR: rowMove([&] { ds->MoveBy(-page); }); break;
    case VK_NEXT: rowMove([&] { ds->MoveBy(page); }); break;
    case VK_HOME:
      if (ctrl) rowMove([&] { ds->First(); });
      else GridKeyDown(key, shift);
      break;
    case VK_END:
      if (ctrl) rowMove([&] { ds->Last(); });
      else GridKeyDown(key, shift);
      break;
    case VK_INSERT:
      if (!ctrl && FOptions.Contains(dgEditing) && !FReadOnly && ds->CanModify() && !FDataLink->ReadOnly())
        ds->Insert();
      break;
    case VK_DELETE:
      if (ctrl && !FReadOnly && ds->CanModify() && !FDataLink->ReadOnly() && !ds->IsEmpty()) {
        if (!FOptions.Contains(dgConfirmDelete) ||
            MessageDlg(SDeleteRecordQuestion, mtConfirmation, TMsgDlgButtons{mbOK, mbCancel}) == mrOk) {
          // A selection takes precedence over the current record. The question above is asked once
          // for the whole set, and not at all without dgConfirmDelete.
          if (multi && FBookmarks.Count() > 0) FBookmarks.Delete();
          else ds->Delete();
        }
      }
      break;
    case VK_ESCAPE:
      if (FEditorMode && FInplaceEdit && FInplaceEdit->Visible() && FDataLink->Modified()) {
        // First the cell's typing goes, then the record's changes.
        FDataLink->SetModified(false);
        FInplaceEdit->UpdateContents();
        FInplaceEdit->SelectAll();
      } else if (ds->State() == dsEdit || ds->State() == dsInsert) {
        ds->Cancel();
      }
      if (!FOptions.Contains(dgAlwaysShowEditor)) HideEditor();
      break;
    case VK_TAB:
      if (!FOptions.Contains(dgTabs) || ctrl) break;
      if (shift.Contains(ssShift)) {
        // Tab runs through the columns and on into the neighbouring record. With four columns,
        // Shift+Tab on column 0 goes to column 3 of the record before, and Tab on column 3 to
        // column 0 of the next. With dgRowSelect it moves by whole records.
        if (SelectedIndex() > 0 && !FOptions.Contains(dgRowSelect)) SetSelectedIndex(SelectedIndex() - 1);
        else if (!ds->Bof()) {
          ds->Prior();
          if (!FOptions.Contains(dgRowSelect)) SetSelectedIndex(FieldCount() - 1);
        }
      } else {
        if (SelectedIndex() < FieldCount() - 1 && !FOptions.Contains(dgRowSelect)) SetSelectedIndex(SelectedIndex() + 1);
        else {
          ds->Next();
          // After the last record there is no next row to enter, so the selection stays in its
          // column.
          if (!ds->Eof() && !FOptions.Contains(dgRowSelect)) SetSelectedIndex(0);
        }
      }
      break;
    case VK_RETURN:
      if (ctrl && !FOptions.Contains(dgRowSelect)) {
        TColumn* c = ColumnAt(FCurrent.X);
        if (c && c->ButtonStyle() == cbsEllipsis) {
          EditButtonClick();
          key = 0;
        }
      }
      break;
    default: GridKeyDown(key, shift); break;
  }
}

void TCustomDBGrid::KeyPress(char& key) {
  if (key == '\r' && !FOptions.Contains(dgAlwaysShowEditor)) {
    TWinControl::KeyPress(key);  // OnKeyPress
    if (key == 0) return;
    // Enter is used up here, so the editor does not receive it as a character.
    key = 0;
    if (FEditorMode) {
      // Enter ends the cell's editing: its text goes to the field and the record is posted.
      TDataSet* ds = FDataLink->DataSet();
      // Must precede HideEditor and Post. If the field refuses the text, the exception leaves the
      // editor open and the record unposted.
      UpdateData();
      HideEditor();
      if (ds && (ds->State() == dsEdit || ds->State() == dsInsert) && ds->Modified()) ds->Post();
    } else if (FOptions.Contains(dgEditing)) {
      ShowEditor();
    }
    return;
  }
  TCustomGrid::KeyPress(key);
}

// Leaving the grid drops a new record in which nothing was entered, if dgCancelOnExit is set.
// Otherwise pending text is handed to its field, but the record is not posted.
void TCustomDBGrid::DoExit() {
  TDataSet* ds = FDataLink->Active() ? FDataLink->DataSet() : nullptr;
  if (ds && FOptions.Contains(dgCancelOnExit) && ds->State() == dsInsert && !ds->Modified() &&
      !FDataLink->Modified())
    ds->Cancel();
  else if (FDataLink->Modified())
    UpdateData();
  TCustomGrid::DoExit();
}

// ---- Mouse ----

void TCustomDBGrid::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  FClickCell = {-1, -1};
  TGridCoord cell = MouseCoord(x, y);
  bool sizing = (FOptions.Contains(dgColumnResize) && SizingCol(x, y) >= 0);
  if (!FDataLink->Active() || button != mbLeft || cell.X < 0 || sizing || cell.X < FFixedCols ||
      cell.Y < FFixedRows) {
    // A press on a title is remembered for MouseUp, while the base class handles it as the
    // possible start of a column move.
    if (!sizing && button == mbLeft && cell.Y >= 0 && cell.Y < FFixedRows && cell.X >= FFixedCols) FClickCell = cell;
    TCustomGrid::MouseDown(button, shift, x, y);
    return;
  }
  if (CanFocus() && !IsActiveControl()) SetFocus();
  TDataSet* ds = FDataLink->DataSet();
  // How far the dataset must move to reach the clicked row. A click on grid row 5 under one title
  // row, with active record 2, gives (5 - 1) - 2 = 2 records forward.
  Integer distance = (cell.Y - TitleOffset()) - FDataLink->ActiveRecord();
  bool same = distance == 0 && cell.X == FCurrent.X;
  // A plain click on the cell that is already current opens the editor; the first click on a cell
  // just selects it.
  if (same && FOptions.Contains(dgEditing) && !shift.Contains(ssCtrl) && !shift.Contains(ssShift)) {
    ShowEditor();
  } else {
    if (!FOptions.Contains(dgAlwaysShowEditor)) HideEditor();
    if (FOptions.Contains(dgMultiSelect)) {
      if (shift.Contains(ssCtrl)) {
        MoveRecords(distance);
        // Toggled after the move, so it is the clicked record that changes.
        FBookmarks.SetCurrentRowSelected(!FBookmarks.CurrentRowSelected());
      } else if (shift.Contains(ssShift)) {
        FBookmarks.SetCurrentRowSelected(true);
        Integer step = distance > 0 ? 1 : -1;
        // Goes one record at a time so that each row on the way is marked: a distance of 3 selects
        // four rows. With a distance of 0 the loop does not run and the clicked row is just
        // marked.
        for (Integer i = 0; i != distance; i += step) {
          ds->MoveBy(step);
          FBookmarks.SetCurrentRowSelected(true);
        }
      } else {
        FBookmarks.Clear();
        MoveRecords(distance);
      }
    } else {
      MoveRecords(distance);
    }
    // FCurrent.Y already follows the dataset after the move, so only the column is changed. Using
    // cell.Y would be wrong wherever the dataset stopped short or the rows scrolled.
    if (!FOptions.Contains(dgRowSelect)) MoveColRow(cell.X, FCurrent.Y, true, true);
  }
  FClickCell = cell;
  TCustomControl::MouseDown(button, shift, x, y);
}

void TCustomDBGrid::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  // Read before the inherited call, which finishes the drag. Dropping or sizing a column must not
  // count as a click on its title.
  bool moved = (FGridState == gsColMoving && FMovePos >= 0 && FMovePos != FMoveIndex) || FGridState == gsColSizing;
  TGridCoord cell = MouseCoord(x, y);
  TGridCoord clicked = FClickCell;
  FClickCell = {-1, -1};
  TCustomGrid::MouseUp(button, shift, x, y);
  // A click needs press and release on the same cell; a press that MouseDown did not record leaves
  // clicked at -1.
  if (button != mbLeft || moved || clicked.X < 0 || !(cell == clicked)) return;
  TColumn* col = ColumnAt(cell.X);
  if (!col) return;
  if (cell.Y < FFixedRows) TitleClick(col);
  else CellClick(col);
}

bool TCustomDBGrid::DoMouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos) {
  if (TCustomControl::DoMouseWheel(shift, wheelDelta, mousePos)) return true;
  if (!FDataLink->Active()) return false;
  // One notch is 120, so a delta of 240 gives two records. Smaller steps from fine wheels would
  // round to 0 and are raised to one record. Turning the wheel up is positive and moves back,
  // hence the minus sign below.
  Integer steps = wheelDelta / WHEEL_DELTA;
  if (steps == 0) steps = wheelDelta > 0 ? 1 : -1;
  MoveRecords(-steps);
  return true;
}

// ---- Messages ----

void TCustomDBGrid::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_VSCROLL:
      // LParam is 0 for the window's own scroll bar; messages from scroll bar controls go on to
      // the base class. The base does not see this one, as it would scroll grid rows instead of
      // records.
      if (m.LParam == 0 && FDataLink->Active()) {
        TDataSet* ds = FDataLink->DataSet();
        Integer page = VisibleDataRowCount();
        switch (LOWORD(m.WParam)) {
          case SB_LINEUP: ds->Prior(); break;
          case SB_LINEDOWN: ds->Next(); break;
          case SB_PAGEUP: ds->MoveBy(-page); break;
          case SB_PAGEDOWN: ds->MoveBy(page); break;
          case SB_TOP: ds->First(); break;
          case SB_BOTTOM: ds->Last(); break;
          case SB_THUMBTRACK:
            // Without goThumbTracking the records move only when the thumb is released.
            if (!TCustomGrid::Options().Contains(goThumbTracking)) break;
            [[fallthrough]];
          case SB_THUMBPOSITION: {
            SCROLLINFO si{};
            si.cbSize = sizeof(si);
            si.fMask = SIF_RANGE;
            GetScrollInfo(FHandle, SB_VERT, &si);
            Integer pos = ScrollThumbPos(FHandle, SB_VERT, m.WParam);
            if (ds->RecNo() > 0 && ds->RecordCount() > 0) {
              // Turns the bar's position back into a record number: position 24 is record 25, and
              // from record 10 that is a move of 15.
              Integer target = pos + 1;
              ds->MoveBy(target - ds->RecNo());
            } else if (pos <= si.nMin) {
              ds->First();
            } else if (pos >= si.nMax) {
              ds->Last();
            }
            break;
          }
          default: break;
        }
        m.Result = 0;
        return;
      }
      break;
    case WM_SIZE:
      TCustomGrid::Dispatch(m);
      // The height decides how many records the link buffers, so a new size needs a full layout
      // after the base class has dealt with it.
      InternalLayout();
      return;
    case CM_FONTCHANGED:
      TCustomGrid::Dispatch(m);
      InternalLayout();
      return;
    case CM_COLORCHANGED:
      TCustomGrid::Dispatch(m);
      Invalidate();
      return;
    case WM_KILLFOCUS:
    case WM_SETFOCUS:
      TCustomGrid::Dispatch(m);
      Invalidate();
      return;
    default: break;
  }
  TCustomGrid::Dispatch(m);
}

IMPLEMENT_CLASS(TDBGrid, p) {}

// Lets the streaming system find these classes by name when a form is loaded.
void RegisterDBGridsClasses() { RegisterClasses({TDBGrid::StaticClass(), TColumn::StaticClass()}); }
