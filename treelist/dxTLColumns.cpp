/*
 * Implements the columns and bands of a tree list, together with a column that carries an edit
 * mask and the in-place editor that reads it. Column properties that can fall back to a default
 * have a bit in FAssignedValues: getters use it to pick between field and default, and the
 * streaming conditions read the same bits. Column changes go straight to the tree through
 * ColumnChanged, while band changes pass through the collection's Update, which repairs the fixed
 * bands before telling the tree. Columns point to bands by absolute index, so moving or destroying
 * a band renumbers FBandIndex across the tree's columns. Display order is the position in the
 * tree's FColumns, and sort order the position in FSortedColumns.
 */
#include "treelist/dxTL.h"

#include <algorithm>

// ---------------------------------------------------------------------------
// Columns.

IMPLEMENT_CLASS(TdxTreeListColumn, p) {
  // Written whenever its bit is set, even if the value equals the default. Caption, Color and
  // ReadOnly also compare with the current default before they are written.
  p.Prop("Alignment", &TdxTreeListColumn::Alignment, &TdxTreeListColumn::SetAlignment)
      .Stored([](TdxTreeListColumn* c) { return (c->FAssignedValues & cpAlignment) != 0; })
      .NoDefault();
  p.Prop("Caption", &TdxTreeListColumn::Caption, &TdxTreeListColumn::SetCaption)
      .Stored(&TdxTreeListColumn::IsCaptionStored);
  p.Prop("Color", &TdxTreeListColumn::Color, &TdxTreeListColumn::SetColor)
      .Stored(&TdxTreeListColumn::IsColorStored)
      .NoDefault()
      .Idents(ColorIdentToInt, ColorIntToIdent);
  p.Prop("DisableCaption", &TdxTreeListColumn::DisableCaption, &TdxTreeListColumn::SetDisableCaption).Default(false);
  p.Prop("DisableCustomizing", &TdxTreeListColumn::DisableCustomizing, &TdxTreeListColumn::SetDisableCustomizing)
      .Default(false);
  p.Prop("DisableDragging", &TdxTreeListColumn::DisableDragging, &TdxTreeListColumn::SetDisableDragging)
      .Default(false);
  p.Prop("DisableEditor", &TdxTreeListColumn::DisableEditor, &TdxTreeListColumn::SetDisableEditor).Default(false);
  p.Prop("Font", &TdxTreeListColumn::Font, &TdxTreeListColumn::SetFont)
      .Stored([](TdxTreeListColumn* c) { return (c->FAssignedValues & cpFont) != 0; });
  // The condition looks at the field because the HeaderGlyph getter would create an empty bitmap
  // just by being asked.
  p.Prop("HeaderGlyph", &TdxTreeListColumn::HeaderGlyph, &TdxTreeListColumn::SetHeaderGlyph)
      .Stored([](TdxTreeListColumn* c) { return c->HasHeaderGlyph() && !c->FHeaderGlyph->Empty(); });
  p.Prop("HeaderAlignment", &TdxTreeListColumn::HeaderAlignment, &TdxTreeListColumn::SetHeaderAlignment)
      .Default(taLeftJustify);
  p.Prop("MinWidth", &TdxTreeListColumn::MinWidth, &TdxTreeListColumn::SetMinWidth).Default(20);
  p.Prop("ReadOnly", &TdxTreeListColumn::ReadOnly, &TdxTreeListColumn::SetReadOnly)
      .Stored(&TdxTreeListColumn::IsReadOnlyStored)
      .NoDefault();
  p.Prop("Sizing", &TdxTreeListColumn::Sizing, &TdxTreeListColumn::SetSizing).Default(true);
  p.Prop("Sorted", &TdxTreeListColumn::Sorted, &TdxTreeListColumn::SetSorted).Default(csNone);
  p.Prop("TabStop", &TdxTreeListColumn::TabStop, &TdxTreeListColumn::SetTabStop).Default(true);
  p.Prop("Visible", &TdxTreeListColumn::Visible, &TdxTreeListColumn::SetVisible).Default(true);
  p.Prop("Width", &TdxTreeListColumn::Width, &TdxTreeListColumn::SetWidth)
      .Stored([](TdxTreeListColumn* c) { return (c->FAssignedValues & cpWidth) != 0; })
      .NoDefault();
  p.Prop("BandIndex", &TdxTreeListColumn::BandIndex, &TdxTreeListColumn::SetBandIndex).Default(0);
  p.Prop("RowIndex", &TdxTreeListColumn::RowIndex, &TdxTreeListColumn::SetRowIndex).Default(0);
  p.Prop("HeaderMaxLineCount", &TdxTreeListColumn::HeaderMaxLineCount, &TdxTreeListColumn::SetHeaderMaxLineCount)
      .Default(1);
}

TdxTreeListColumn::TdxTreeListColumn(TComponent* owner) : TComponent(owner) {}

TdxTreeListColumn::~TdxTreeListColumn() {
  // The index is taken and the node texts at that index are deleted while the column is still
  // listed in the tree; RemoveColumn follows. A tree that is itself being destroyed skips the walk
  // over its nodes.
  if (TCustomdxTreeListControl* tree = FTreeList) {
    if (!tree->IsDestroying()) {
      Integer index = GetIndex();
      for (Integer i = 0; i < tree->Count(); i++) tree->DeleteNodeColumnText(tree->Items(i), index);
    }
    tree->RemoveColumn(this);
  }
  delete FFont;
  delete FHeaderGlyph;
}

// Creates the bitmap on first use, so the result is never null. The column owns it and deletes it
// in the destructor or when SetHeaderGlyph receives null.
TBitmap* TdxTreeListColumn::HeaderGlyph() {
  if (!FHeaderGlyph) FHeaderGlyph = new TBitmap();
  return FHeaderGlyph;
}

// Null drops the column's bitmap. Otherwise the picture is assigned into the column's own bitmap,
// and the pointer passed in is not kept.
void TdxTreeListColumn::SetHeaderGlyph(TBitmap* value) {
  if (!value) {
    delete FHeaderGlyph;
    FHeaderGlyph = nullptr;
  } else {
    HeaderGlyph()->Assign(value);
  }
  Changed(true);
}

TColor TdxTreeListColumn::DefaultColor() { return FTreeList ? FTreeList->Color() : clWindow; }

TColor TdxTreeListColumn::Color() { return (FAssignedValues & cpColor) ? FColor : DefaultColor(); }

// Setting a colour equal to the default still sets the bit, so the column stops following the
// tree's colour. IsColorStored leaves such a colour out of the stream for as long as the two
// match.
void TdxTreeListColumn::SetColor(TColor value) {
  if ((FAssignedValues & cpColor) && value == FColor) return;
  FColor = value;
  FAssignedValues |= cpColor;
  Changed(false);
}

bool TdxTreeListColumn::IsColorStored() { return (FAssignedValues & cpColor) && FColor != DefaultColor(); }

TFont* TdxTreeListColumn::ControlFont() { return FTreeList ? FTreeList->Font() : nullptr; }

// Both fonts must be non-null.
static bool SameFont(TFont* a, TFont* b) {
  return a->Name() == b->Name() && a->Height() == b->Height() && a->Style() == b->Style() &&
         a->Color() == b->Color() && a->Charset() == b->Charset() && a->Pitch() == b->Pitch();
}

// Brings the column's font in line with the tree's without marking it as assigned. FCopyingFont
// makes FontObjectChanged ignore the notification that Assign raises; without it the copy would
// set cpFont and cut the link to the tree's font. The flag is cleared on the exception path too,
// or later edits of the font would go unnoticed.
void TdxTreeListColumn::CopyControlFont() {
  TFont* source = ControlFont();
  if (!source || !FFont || SameFont(FFont, source)) return;
  FCopyingFont = true;
  try {
    FFont->Assign(source);
  } catch (...) {
    FCopyingFont = false;
    throw;
  }
  FCopyingFont = false;
}

// Until cpFont is set, each read synchronises the font with the tree's, so callers see current
// values without the column being told of font changes. The change handler is attached only after
// the first copy.
TFont* TdxTreeListColumn::Font() {
  if (!FFont) {
    FFont = new TFont();
    CopyControlFont();
    FFont->OnChange = TNotifyEvent(this, &TdxTreeListColumn::FontObjectChanged);
  } else if (!(FAssignedValues & cpFont)) {
    // The control's font may have changed since the last read.
    CopyControlFont();
  }
  return FFont;
}

// Reached when someone edits the object returned by Font() directly. From then on the font counts
// as the column's own and no longer follows the tree.
void TdxTreeListColumn::FontObjectChanged(TObject*) {
  if (FCopyingFont) return;
  FAssignedValues |= cpFont;
  Changed(true);
}

// The notification from Assign is suppressed, so a single Changed call at the end covers the whole
// assignment. A null value leaves the font's contents alone but still marks it as assigned.
void TdxTreeListColumn::SetFont(TFont* value) {
  TFont* font = Font();
  FCopyingFont = true;
  try {
    if (value) font->Assign(value);
  } catch (...) {
    FCopyingFont = false;
    throw;
  }
  FCopyingFont = false;
  FAssignedValues |= cpFont;
  Changed(true);
}

// FTreeList is not written here; the switch rests on the old tree's RemoveColumn and the new
// tree's AddColumn, in that order.
void TdxTreeListColumn::SetTreeList(TCustomdxTreeListControl* value) {
  if (value == FTreeList) return;
  if (FTreeList) FTreeList->RemoveColumn(this);
  if (value) value->AddColumn(this);
}

// Null tells the tree that the change concerns all columns, a pointer that it concerns this one.
// Without a tree nothing is reported.
void TdxTreeListColumn::Changed(bool allItems) {
  if (FTreeList) FTreeList->ColumnChanged(allItems ? nullptr : this);
}

TAlignment TdxTreeListColumn::Alignment() {
  return (FAssignedValues & cpAlignment) ? FAlignment : GetDefaultAlignment();
}

void TdxTreeListColumn::SetAlignment(TAlignment value) {
  if ((FAssignedValues & cpAlignment) && value == FAlignment) return;
  FAlignment = value;
  FAssignedValues |= cpAlignment;
  Changed(false);
}

String TdxTreeListColumn::Caption() { return (FAssignedValues & cpCaption) ? FCaption : GetDefaultCaption(); }

// While no width is assigned, FWidth is refreshed directly, which leaves cpWidth clear so that the
// width can go on following the default.
void TdxTreeListColumn::SetCaption(const String& value) {
  if ((FAssignedValues & cpCaption) && value == FCaption) return;
  FCaption = value;
  FAssignedValues |= cpCaption;
  // A descendant's default width may follow the caption.
  if (!(FAssignedValues & cpWidth)) FWidth = GetDefaultWidth();
  Changed(false);
}

bool TdxTreeListColumn::IsCaptionStored() { return (FAssignedValues & cpCaption) && FCaption != GetDefaultCaption(); }

// A read-only tree overrides a column that is not read-only, even one set so explicitly: with
// FReadOnly false and GetEditReadOnly() true the result is true. A read-only column stays so
// whatever the tree says.
bool TdxTreeListColumn::ReadOnly() {
  bool value = (FAssignedValues & cpReadOnly) ? FReadOnly : GetDefaultReadOnly();
  if (!value && FTreeList) return FTreeList->GetEditReadOnly();
  return value;
}

void TdxTreeListColumn::SetReadOnly(bool value) {
  if ((FAssignedValues & cpReadOnly) && value == FReadOnly) return;
  FReadOnly = value;
  FAssignedValues |= cpReadOnly;
  Changed(false);
}

// Compares the field and not ReadOnly(), which would mix the tree's own read-only state into the
// stream.
bool TdxTreeListColumn::IsReadOnlyStored() {
  return (FAssignedValues & cpReadOnly) && FReadOnly != GetDefaultReadOnly();
}

Integer TdxTreeListColumn::Width() { return (FAssignedValues & cpWidth) ? FWidth : GetDefaultWidth(); }

// The value is limited before it is compared, so with a minimum of 20 a request for 5 is treated
// as 20. A result equal to the default of an unassigned column returns early and leaves the width
// following that default. SetMinWidth keeps FMinWidth between 0 and dxMaxItemWidth, which the
// clamp needs for its bounds to be in order.
void TdxTreeListColumn::SetWidth(Integer value) {
  value = std::clamp(value, FMinWidth, dxMaxItemWidth);
  if (!(FAssignedValues & cpWidth) && value == GetDefaultWidth()) return;
  if ((FAssignedValues & cpWidth) && value == FWidth) return;
  FWidth = value;
  FAssignedValues |= cpWidth;
  Changed(false);
}

// Applies the current width again so that it respects the new minimum: raising the minimum to 80
// on a column 50 wide makes the width 80 and marks it as assigned. If the width already fits, no
// change is reported.
void TdxTreeListColumn::SetMinWidth(Integer value) {
  FMinWidth = std::clamp(value, 0, dxMaxItemWidth);
  SetWidth(Width());
}

void TdxTreeListColumn::SetDisableCaption(bool value) {
  if (value == FDisableCaption) return;
  FDisableCaption = value;
  Changed(true);
}

void TdxTreeListColumn::SetDisableCustomizing(bool value) {
  if (value == FDisableCustomizing) return;
  FDisableCustomizing = value;
  Changed(true);
}

void TdxTreeListColumn::SetHeaderAlignment(TAlignment value) {
  if (value == FHeaderAlignment) return;
  FHeaderAlignment = value;
  Changed(true);
}

void TdxTreeListColumn::SetHeaderMaxLineCount(Integer value) {
  value = std::clamp(value, 0, dxMaxRowCount);
  if (value == FHeaderMaxLineCount) return;
  FHeaderMaxLineCount = value;
  Changed(true);
}

void TdxTreeListColumn::SetSizing(bool value) {
  if (value == FSizing) return;
  FSizing = value;
  Changed(false);
}

void TdxTreeListColumn::SetVisible(bool value) {
  if (value == FVisible) return;
  FVisible = value;
  Changed(false);
}

void TdxTreeListColumn::SetSorted(TdxTreeListColumnSort value) {
  if (value == FSorted) return;
  TCustomdxTreeListControl* tree = FTreeList;
  // While loading, or without a tree, only the field is recorded; the column is not entered in the
  // tree's FSortedColumns here.
  if (!tree || tree->IsLoading() || ComponentState().Contains(csLoading)) {
    FSorted = value;
    return;
  }
  if (value != csNone) {
    // BeforeColumnSorted has to run while FSorted still holds the old value, and
    // ColumnSortedChanged once it holds the new one. Updating encloses both.
    tree->Updating([&] {
      tree->BeforeColumnSorted(this);
      FSorted = value;
      tree->ColumnSortedChanged(this);
    });
    return;
  }
  // Switching sorting off also takes the column out of FSortedColumns, which moves later sorted
  // columns up one place. EndSorting must match BeginSorting on the exception path as well.
  tree->BeginSorting();
  try {
    FSorted = value;
    std::erase(tree->FSortedColumns, this);
    Changed(false);
  } catch (...) {
    tree->EndSorting();
    throw;
  }
  tree->EndSorting();
}

Integer TdxTreeListColumn::GetSortedOrder() const {
  if (!FTreeList) return -1;
  return ListIndexOf(FTreeList->FSortedColumns, this);
}

// -1 stands for no band. With three bands a request for 7 becomes 2, and with no bands at all it
// becomes -1. Without a tree there is no upper limit.
void TdxTreeListColumn::SetBandIndex(Integer value) {
  if (value < -1) value = -1;
  if (FTreeList && value >= FTreeList->Bands()->Count()) value = FTreeList->Bands()->Count() - 1;
  if (value == FBandIndex) return;
  FBandIndex = value;
  Changed(false);
}

// Inside a tree this is the stored row limited to the rows the header has now. A stored row of 3
// reads as 1 while there are two rows and as 3 again once there are four, because FStoredRowIndex
// is not altered.
Integer TdxTreeListColumn::RowIndex() const {
  if (!FTreeList) return FRowIndex;
  return std::min(FStoredRowIndex, FTreeList->HeaderPanelRowCount() - 1);
}

// Compares with the effective row, so setting the row the column already shows in leaves a larger
// FStoredRowIndex untouched.
void TdxTreeListColumn::SetRowIndex(Integer value) {
  if (value < 0) value = 0;
  if (FTreeList && value >= FTreeList->HeaderPanelRowCount()) value = FTreeList->HeaderPanelRowCount() - 1;
  if (value == RowIndex()) return;
  FRowIndex = FStoredRowIndex = value;
  Changed(false);
}

// Counts the visible columns of the same band and row up to and including this one, then subtracts
// one: the second of three gives 2 - 1 = 1. For a hidden column the loop does not stop early, so
// the result is the index of the row's last visible column, or -1 if there is none.
Integer TdxTreeListColumn::ColIndex() const {
  if (!FTreeList) return -1;
  Integer count = 0, row = RowIndex();
  for (TdxTreeListColumn* c : FTreeList->FColumns) {
    if (c->FVisible && c->FBandIndex == FBandIndex && c->RowIndex() == row) count++;
    if (c == this && FVisible) break;
  }
  return count - 1;
}

// Translates a position within the band's row into an index in the tree's full column list, where
// columns of other bands and rows may lie in between. A hidden band reports no columns, so nothing
// moves.
void TdxTreeListColumn::SetColIndex(Integer value) {
  if (!FTreeList || value == ColIndex() || FBandIndex == -1) return;
  if (FBandIndex >= FTreeList->Bands()->Count()) return;
  TdxTreeListBand* band = FTreeList->Bands()->Items(FBandIndex);
  Integer row = RowIndex();
  Integer count = band->GetRowColumnCount(row);
  if (count <= 0) return;
  value = std::clamp(value, 0, count - 1);
  TdxTreeListColumn* target = band->GetRowColumn(row, value);
  if (!target) return;
  // The last place means behind the target, hence the extra one. With A, B, C in one row, moving A
  // to 2 asks for index 3, which SetIndex limits to 2, giving B, C, A.
  if (value == count - 1) SetIndex(target->GetIndex() + 1);
  else SetIndex(target->GetIndex());
}

Integer TdxTreeListColumn::GetIndex() const {
  if (!FTreeList) return -1;
  return ListIndexOf(FTreeList->FColumns, this);
}

// The value is the final position, since the column is erased before it is inserted: moving index
// 0 of A, B, C, D to 2 gives B, C, A, D. ColumnMoved is called while the list still has its old
// order.
void TdxTreeListColumn::SetIndex(Integer value) {
  Integer current = GetIndex();
  if (!FTreeList || current < 0) return;
  auto& list = FTreeList->FColumns;
  value = std::clamp(value, 0, static_cast<Integer>(list.size()) - 1);
  if (value == current) return;
  FTreeList->ColumnMoved(current, value);
  list.erase(list.begin() + current);
  list.insert(list.begin() + value, this);
  Changed(true);
}

// Clearing the bits puts the optional properties back on their defaults. Fields are written
// directly, so no change is reported from here; Assign calls this inside an update block and then
// goes through the setters.
void TdxTreeListColumn::RestoreDefaults() {
  FAssignedValues = 0;
  if (FFont) CopyControlFont();
  FWidth = GetDefaultWidth();
  FDisableCaption = false;
  FDisableCustomizing = false;
  FDisableEditor = false;
  FHeaderAlignment = taLeftJustify;
  FMinWidth = 20;
  FSizing = true;
  FSorted = csNone;
  FTabStop = true;
}

void TdxTreeListColumn::Assign(TPersistent* source) {
  auto* src = dynamic_cast<TdxTreeListColumn*>(source);
  if (!src) {
    TComponent::Assign(source);
    return;
  }
  TCustomdxTreeListControl* tree = FTreeList;
  if (tree) tree->BeginUpdate();
  try {
    RestoreDefaults();
    // Only values the source has assigned are copied. The others stay on this column's own
    // defaults, which may differ if it belongs to another tree.
    if (src->FAssignedValues & cpAlignment) SetAlignment(src->Alignment());
    if (src->FAssignedValues & cpCaption) SetCaption(src->Caption());
    // Takes the field, because ReadOnly() could return true merely from the source tree being
    // read-only.
    if (src->FAssignedValues & cpReadOnly) SetReadOnly(src->FReadOnly);
    if (src->FAssignedValues & cpWidth) SetWidth(src->Width());
    if (src->FAssignedValues & cpColor) SetColor(src->Color());
    if (src->FAssignedValues & cpFont) SetFont(src->Font());
    SetDisableCaption(src->FDisableCaption);
    SetDisableCustomizing(src->FDisableCustomizing);
    SetDisableEditor(src->FDisableEditor);
    SetHeaderAlignment(src->FHeaderAlignment);
    if (src->FHeaderGlyph) SetHeaderGlyph(src->FHeaderGlyph);
    SetMinWidth(src->FMinWidth);
    SetSizing(src->FSizing);
    SetSorted(src->FSorted);
    SetVisible(src->FVisible);
    SetTabStop(src->FTabStop);
    // Band and row come before the column position, because SetColIndex searches for its target in
    // the band and row the column has at that moment.
    SetBandIndex(src->FBandIndex);
    SetRowIndex(src->RowIndex());
    SetColIndex(src->ColIndex());
    SetHeaderMaxLineCount(src->FHeaderMaxLineCount);
  } catch (...) {
    if (tree) tree->EndUpdate();
    throw;
  }
  if (tree) tree->EndUpdate();
}

void TdxTreeListColumn::SetName(const String& newName) {
  TComponent::SetName(newName);
  OnNameChanged(this);
}

TComponent* TdxTreeListColumn::GetParentComponent() { return FTreeList; }

// Ignored while loading; in that phase ReadState attaches the column to the reader's parent.
void TdxTreeListColumn::SetParentComponent(TComponent* value) {
  if (ComponentState().Contains(csLoading)) return;
  SetTreeList(dynamic_cast<TCustomdxTreeListControl*>(value));
}

// The inherited call comes first, so the column joins the tree after its own state has been read.
void TdxTreeListColumn::ReadState(TReader* reader) {
  TComponent::ReadState(reader);
  if (auto* tree = dynamic_cast<TCustomdxTreeListControl*>(reader->Parent())) SetTreeList(tree);
}

// SortedOrder is written only when several columns are sorted, as a single one needs no order. It
// is read into FLoadedSortOrder and does not touch the tree's list here. StoredRowIndex is
// streamed apart from RowIndex, which may have been limited to the current number of header rows.
void TdxTreeListColumn::DefineProperties(TFiler* filer) {
  TComponent::DefineProperties(filer);
  bool writeOrder = FTreeList && FTreeList->IsMultiSort() && FTreeList->SortedColumnCount() > 1 && FSorted != csNone;
  filer->DefineProperty(
      "SortedOrder", [this](TReader* r) { FLoadedSortOrder = r->ReadInteger(); },
      [this](TWriter* w) { w->WriteInteger(GetSortedOrder()); }, writeOrder);
  filer->DefineProperty(
      "StoredRowIndex", [this](TReader* r) { FStoredRowIndex = r->ReadInteger(); },
      [this](TWriter* w) { w->WriteInteger(FStoredRowIndex); }, FStoredRowIndex != 0);
}

// ---------------------------------------------------------------------------
// Bands.

IMPLEMENT_CLASS(TdxTreeListBand, p) {
  // The defaults for alignment, fixing, minimum width, own columns, sizing and width repeat those
  // in RestoreDefaults and have to change together with them.
  p.Prop("Alignment", &TdxTreeListBand::Alignment, &TdxTreeListBand::SetAlignment).Default(taCenter);
  p.Prop("Caption", &TdxTreeListBand::Caption, &TdxTreeListBand::SetCaption);
  p.Prop("DisableCustomizing", &TdxTreeListBand::DisableCustomizing, &TdxTreeListBand::SetDisableCustomizing)
      .Default(false);
  p.Prop("DisableDragging", &TdxTreeListBand::DisableDragging, &TdxTreeListBand::SetDisableDragging).Default(false);
  p.Prop("Fixed", &TdxTreeListBand::Fixed, &TdxTreeListBand::SetFixed).Default(bfNone);
  p.Prop("MinWidth", &TdxTreeListBand::MinWidth, &TdxTreeListBand::SetMinWidth).Default(30);
  p.Prop("OnlyOwnColumns", &TdxTreeListBand::OnlyOwnColumns, &TdxTreeListBand::SetOnlyOwnColumns).Default(false);
  p.Prop("Sizing", &TdxTreeListBand::Sizing, &TdxTreeListBand::SetSizing).Default(true);
  p.Prop("Visible", &TdxTreeListBand::Visible, &TdxTreeListBand::SetVisible).Default(true);
  p.Prop("Width", &TdxTreeListBand::Width, &TdxTreeListBand::SetWidth).Default(250);
}

// The defaults are in place before the band joins its collection, so the
// collection's add notification already sees them.
TdxTreeListBand::TdxTreeListBand(TCollection* collection) : TCollectionItem(nullptr) { SetCollection(collection); }

// Columns of this band are left without one and those of later bands move down: destroying band 1
// turns band indexes 0, 1, 2, 3 into 0, -1, 1, 2. The fields are written directly, without a
// notification per column. This is skipped while the tree is being destroyed or FInDefaultLayout
// is set.
TdxTreeListBand::~TdxTreeListBand() {
  TCustomdxTreeListControl* tree = GetTreeList();
  if (!tree || tree->IsDestroying() || tree->FInDefaultLayout) return;
  Integer index = Index();
  if (index < 0) return;
  for (TdxTreeListColumn* c : tree->FColumns) {
    if (c->FBandIndex == index) c->FBandIndex = -1;
    else if (c->FBandIndex > index) c->FBandIndex--;
  }
}

// Null when the band has no collection, or one that is not a TdxTreeListBands; callers test for
// it.
TCustomdxTreeListControl* TdxTreeListBand::GetTreeList() const {
  auto* bands = dynamic_cast<TdxTreeListBands*>(Collection());
  return bands ? bands->TreeList() : nullptr;
}

void TdxTreeListBand::SetAlignment(TAlignment value) {
  if (value == FAlignment) return;
  FAlignment = value;
  Changed(false);
}

void TdxTreeListBand::SetCaption(const String& value) {
  if (value == FCaption) return;
  FCaption = value;
  Changed(false);
}

void TdxTreeListBand::SetDisableCustomizing(bool value) {
  if (value == FDisableCustomizing) return;
  FDisableCustomizing = value;
  Changed(false);
}

void TdxTreeListBand::SetFixed(TdxGridBandFixed value) {
  if (value == FFixed) return;
  // Must be reset before the move below, because SetIndex refuses to move a fixed band.
  FFixed = bfNone;
  auto* bands = dynamic_cast<TdxTreeListBands*>(Collection());
  if (value != bfNone && bands) {
    // Each side holds at most one fixed band, so the previous holder is released before this one
    // goes to the first or last position.
    for (Integer i = 0; i < bands->Count(); i++)
      if (bands->Items(i)->FFixed == value) bands->Items(i)->FFixed = bfNone;
    if (value == bfLeft) SetIndex(0);
    else SetIndex(bands->Count() - 1);
  }
  // A hidden band is moved but does not become fixed.
  if (FVisible) {
    FFixed = value;
    Changed(false);
  }
}

void TdxTreeListBand::SetMinWidth(Integer value) {
  FMinWidth = std::clamp(value, 0, dxMaxItemWidth);
  SetWidth(FWidth);
}

void TdxTreeListBand::SetSizing(bool value) {
  if (value == FSizing) return;
  FSizing = value;
  Changed(false);
}

// Hiding a band also releases it, since CheckFixedBands expects a fixed band to be the first or
// last visible one. Showing it again does not restore the fixing.
void TdxTreeListBand::SetVisible(bool value) {
  if (value == FVisible) return;
  FVisible = value;
  if (!value) FFixed = bfNone;
  Changed(true);
}

void TdxTreeListBand::SetWidth(Integer value) {
  value = std::clamp(value, FMinWidth, dxMaxItemWidth);
  // An unchanged width is still reported when the tree's IsBandHeaderWidth holds.
  if (value == FWidth) {
    TCustomdxTreeListControl* tree = GetTreeList();
    if (!tree || !tree->IsBandHeaderWidth()) return;
  }
  FWidth = value;
  Changed(true);
}

// Moves the band and renumbers the columns so that each stays with its band. Moving band 0 to 2
// turns column band indexes 0, 1, 2 into 2, 0, 1. A fixed band stays where it is.
void TdxTreeListBand::SetIndex(Integer value) {
  Integer count = Collection() ? Collection()->Count() : 0;
  if (count == 0) return;
  value = std::clamp(value, 0, count - 1);
  Integer old = Index();
  if (FFixed != bfNone || value == old) return;
  if (TCustomdxTreeListControl* tree = GetTreeList()) {
    auto& columns = tree->FColumns;
    // Parks the moving band's columns on -2, a value distinct from every band index and from -1
    // for no band, so the shifts below cannot mix them with their neighbours.
    for (TdxTreeListColumn* c : columns)
      if (c->FBandIndex == old) c->FBandIndex = -2;
    // The direction of each loop matters. Going down while adding one touches a column once; going
    // up, a column from band 0 would become 1 and then be caught again as 1.
    if (value < old) {
      for (Integer b = old - 1; b >= value; b--)
        for (TdxTreeListColumn* c : columns)
          if (c->FBandIndex == b) c->FBandIndex = b + 1;
    } else {
      for (Integer b = old + 1; b <= value; b++)
        for (TdxTreeListColumn* c : columns)
          if (c->FBandIndex == b) c->FBandIndex = b - 1;
    }
    for (TdxTreeListColumn* c : columns)
      if (c->FBandIndex == -2) c->FBandIndex = value;
  }
  // Comes last, because the inherited move notifies the collection and the tree should then find
  // the columns already renumbered.
  TCollectionItem::SetIndex(value);
}

void TdxTreeListBand::RestoreDefaults() {
  FAlignment = taCenter;
  FFixed = bfNone;
  FMinWidth = 30;
  FOnlyOwnColumns = false;
  FSizing = true;
  FWidth = 250;
}

void TdxTreeListBand::Assign(TPersistent* source) {
  auto* src = dynamic_cast<TdxTreeListBand*>(source);
  if (!src) {
    TCollectionItem::Assign(source);
    return;
  }
  TCollection* c = Collection();
  // Groups the notifications of the setters below. SetFixed acts on this band's own collection, so
  // it can move the band and release another one.
  if (c) c->BeginUpdate();
  try {
    RestoreDefaults();
    SetAlignment(src->FAlignment);
    SetCaption(src->FCaption);
    SetFixed(src->FFixed);
    SetMinWidth(src->FMinWidth);
    SetOnlyOwnColumns(src->FOnlyOwnColumns);
    SetSizing(src->FSizing);
    SetVisible(src->FVisible);
    SetWidth(src->FWidth);
  } catch (...) {
    if (c) c->EndUpdate();
    throw;
  }
  if (c) c->EndUpdate();
}

Integer TdxTreeListBand::VisibleIndex() const {
  auto* bands = dynamic_cast<TdxTreeListBands*>(Collection());
  return bands ? bands->GetVisibleIndex(Index()) : -1;
}

// The tree is asked by visible band index, so a hidden band has no such index and reports no
// columns.
Integer TdxTreeListBand::GetRowColumnCount(Integer row) const {
  TCustomdxTreeListControl* tree = GetTreeList();
  Integer vb = VisibleIndex();
  return tree && vb >= 0 ? tree->GetRowColumnCount(vb, row) : 0;
}

TdxTreeListColumn* TdxTreeListBand::GetRowColumn(Integer row, Integer col) const {
  TCustomdxTreeListControl* tree = GetTreeList();
  Integer vb = VisibleIndex();
  if (!tree || vb < 0) return nullptr;
  return tree->Columns(tree->GetColumnAt(vb, row, col));
}

Integer TdxTreeListBand::RowCount() const {
  TCustomdxTreeListControl* tree = GetTreeList();
  Integer vb = VisibleIndex();
  return tree && vb >= 0 ? tree->GetBandRowCount(vb) : 0;
}

// ---------------------------------------------------------------------------
// The bands collection.

IMPLEMENT_CLASS(TdxTreeListBands, p) {}

TdxTreeListBands::TdxTreeListBands(TClass itemClass, TCustomdxTreeListControl* treeList)
    : TCollection(itemClass), FTreeList(treeList) {}

TPersistent* TdxTreeListBands::GetOwner() { return FTreeList; }

// The tree's index lists are used only while it declares its caches usable. Otherwise the lookups
// below count through the bands, so they also work before the caches are built.
bool TdxTreeListBands::CacheUsable() const { return FTreeList && FTreeList->CachesUsable(); }

Integer TdxTreeListBands::GetAbsoluteIndex(Integer visibleIndex) const {
  if (CacheUsable()) {
    const auto& l = FTreeList->FBandVisibleToAbsolute;
    return visibleIndex >= 0 && visibleIndex < static_cast<Integer>(l.size()) ? l[static_cast<size_t>(visibleIndex)]
                                                                               : -1;
  }
  if (visibleIndex < 0) return -1;
  // The counter drops on each visible band and the match comes at zero. With visible, hidden,
  // visible and a request for 1, the first band lowers it to 0 and the third matches, giving 2.
  for (Integer i = 0; i < Count(); i++)
    if (Items(i)->Visible() && visibleIndex-- == 0) return i;
  return -1;
}

// The inverse of GetAbsoluteIndex: with visible, hidden, visible, index 2 gives 1. A hidden band
// or an index out of range gives -1.
Integer TdxTreeListBands::GetVisibleIndex(Integer absoluteIndex) const {
  if (absoluteIndex < 0 || absoluteIndex >= Count()) return -1;
  if (CacheUsable()) {
    const auto& l = FTreeList->FBandAbsoluteToVisible;
    return absoluteIndex < static_cast<Integer>(l.size()) ? l[static_cast<size_t>(absoluteIndex)] : -1;
  }
  if (!Items(absoluteIndex)->Visible()) return -1;
  Integer n = 0;
  for (Integer i = 0; i < absoluteIndex; i++)
    if (Items(i)->Visible()) n++;
  return n;
}

Integer TdxTreeListBands::VisibleCount() const {
  if (CacheUsable()) return static_cast<Integer>(FTreeList->FBandVisibleToAbsolute.size());
  Integer n = 0;
  for (Integer i = 0; i < Count(); i++)
    if (Items(i)->Visible()) n++;
  return n;
}

TdxTreeListBand* TdxTreeListBands::VisibleItems(Integer visibleIndex) const {
  Integer i = GetAbsoluteIndex(visibleIndex);
  return i >= 0 ? Items(i) : nullptr;
}

void TdxTreeListBands::Update(TCollectionItem* item) {
  if (!FTreeList) return;
  // Any number of bands other than one ends the default layout, unless that layout is being set up
  // right now. This stands before the loading test, so it also applies to bands read from a
  // stream.
  if (Count() != 1 && !FTreeList->FInDefaultLayout) FTreeList->FDefaultLayout = false;
  if (FTreeList->IsLoading() || FTreeList->IsDestroying()) return;
  // The index cache is dropped and the fixed bands are put right before BandsChanged, so the tree
  // does not work from outdated positions.
  FTreeList->ClearNodeIndexCache();
  CheckFixedBands();
  FTreeList->BandsChanged();
}

// Checks that at most one band is fixed per side, the left one being the first visible band and
// the right one the last. If several claim a side, the first found keeps it.
void TdxTreeListBands::CheckFixedBands() {
  TdxTreeListBand* left = nullptr;
  TdxTreeListBand* right = nullptr;
  bool wrong = false;
  Integer firstVisible = -1, lastVisible = -1;
  for (Integer i = 0; i < Count(); i++)
    if (Items(i)->Visible()) {
      if (firstVisible < 0) firstVisible = i;
      lastVisible = i;
    }
  for (Integer i = 0; i < Count(); i++) {
    TdxTreeListBand* band = Items(i);
    if (band->FFixed == bfLeft) {
      if (left) wrong = true;
      else {
        left = band;
        if (i != firstVisible) wrong = true;
      }
    } else if (band->FFixed == bfRight) {
      if (right) wrong = true;
      else {
        right = band;
        if (i != lastVisible) wrong = true;
      }
    }
  }
  if (!wrong) return;
  // All fixings are cleared first because a fixed band cannot be moved; SetFixed then carries each
  // chosen band to its end. With a plain band at 0 and a left-fixed one at 1, the second ends up
  // at 0.
  for (Integer i = 0; i < Count(); i++) Items(i)->FFixed = bfNone;
  BeginUpdate();
  try {
    if (left) left->SetFixed(bfLeft);
    if (right) right->SetFixed(bfRight);
  } catch (...) {
    EndUpdate();
    throw;
  }
  // The closing notification runs this check again and finds the bands right.
  EndUpdate();
}

TClass TdxTreeListColumn::GetEditorClass() { return TdxInplaceTextEdit::StaticClass(); }

// ---------------------------------------------------------------------------
// Mask column and its editor.

IMPLEMENT_CLASS(TdxTreeListMaskColumn, p) {
  p.Prop("EditMask", &TdxTreeListMaskColumn::EditMask, &TdxTreeListMaskColumn::SetEditMask);
}

void TdxTreeListMaskColumn::Assign(TPersistent* source) {
  auto* src = dynamic_cast<TdxTreeListMaskColumn*>(source);
  if (!src) {
    // The inherited assignment restores the defaults; a plain column has no mask to give.
    const String mask = FEditMask;
    TdxTreeListColumn::Assign(source);
    FEditMask = mask;
    return;
  }
  TCustomdxTreeListControl* tree = TreeList();
  if (tree) {
    // The mask is written after the inherited assignment, which clears it through RestoreDefaults.
    // Writing the field raises no notification, so both steps share one update block and the tree
    // refreshes with the mask in place.
    tree->Updating([&] {
      TdxTreeListColumn::Assign(source);
      FEditMask = src->FEditMask;
    });
  } else {
    TdxTreeListColumn::Assign(source);
    FEditMask = src->FEditMask;
  }
}

TClass TdxTreeListMaskColumn::GetEditorClass() { return TdxInplaceTreeListMaskEdit::StaticClass(); }

void TdxTreeListMaskColumn::RestoreDefaults() {
  TdxTreeListColumn::RestoreDefaults();
  FEditMask.clear();
}

IMPLEMENT_CLASS(TdxInplaceTreeListMaskEdit, p) {}

// A non-empty mask of the edited column takes precedence over the inherited one. The inherited
// mask stands if the container is not a tree list, the column is of another type or its mask is
// empty.
String TdxInplaceTreeListMaskEdit::GetEditMask() {
  String mask = TdxInplaceMaskEdit::GetEditMask();
  if (auto* tree = dynamic_cast<TCustomdxTreeListControl*>(Container())) {
    auto* column = dynamic_cast<TdxTreeListMaskColumn*>(tree->Columns(tree->GetAbsoluteColumnIndex(tree->EditedColumn())));
    if (column && !column->EditMask().empty()) mask = column->EditMask();
  }
  return mask;
}
