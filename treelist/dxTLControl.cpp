/*
 * Holds the columns, bands and text nodes of a tree list and answers the base class's questions
 * about them. A column's place in FColumns is its absolute index, and text nodes keep their cell
 * strings under that same index. Changes to columns and header rows go through ColumnChanged and
 * NormalizeHeaderRows, which tidy the row numbers; LayoutChanged then rebuilds the caches in
 * MakeColumnLayout and MakeColumnCache. Lookups read those caches while CachesUsable holds and
 * otherwise walk the column list. Events run from the Do, Can and Get methods, mostly with a
 * column or band object in place of its index.
 */
#include "treelist/dxTL.h"

#include "platform/WinApi.h"

#include <algorithm>

// ---------------------------------------------------------------------------
// Text nodes.

IMPLEMENT_CLASS(TdxTreeListTextNode, p) {}

TdxTreeListTextNode::TdxTreeListTextNode(TCustomdxTreeList* owner) : TdxTreeListNode(owner) {}

// Null comes back for a null node and for a node of another class, so callers test the result
// before they touch strings or image indexes.
static TdxTreeListTextNode* TextNode(TdxTreeListNode* node) { return dynamic_cast<TdxTreeListTextNode*>(node); }

// ---------------------------------------------------------------------------
// The column control.

IMPLEMENT_CLASS(TCustomdxTreeListControl, p) {}

TCustomdxTreeListControl::TCustomdxTreeListControl(TComponent* owner) : TCustomdxTreeList(owner) {
  // The first band joins while the collection has no control, so no change
  // notification runs.
  FBands = new TdxTreeListBands(TdxTreeListBand::StaticClass(), nullptr);
  FBands->Add();
  FBands->FTreeList = this;
}

// Teardown goes from the dependents to what they depend on: nodes, then columns, then the bands
// that the layout code reads, then the editors.
TCustomdxTreeListControl::~TCustomdxTreeListControl() {
  PrepareDestroy();
  ClearNodeIndexCache();
  // Text nodes go while their strings can still be read.
  ClearNodes();
  DestroyColumns();
  delete FBands;
  FBands = nullptr;
  // FInplaceEdit is cleared without a delete, because the editors made by CreateEditor are held in
  // FEditors and freed from there by the next loop.
  FInplaceEdit = nullptr;
  for (TdxInplaceEdit* editor : FEditors) delete editor;
  FEditors.clear();
}

// ---------------------------------------------------------------------------
// Columns.

TdxTreeListColumn* TCustomdxTreeListControl::Columns(Integer index) const {
  // An index out of range gives null, not an error. Callers further down rely on it when
  // GetAbsoluteColumnIndex or GetColumnAt hands them -1.
  if (index < 0 || index >= ColumnCount()) return nullptr;
  return FColumns[static_cast<size_t>(index)];
}

// Counts columns by their own visible flag, in list order, whatever their band.
TdxTreeListColumn* TCustomdxTreeListControl::VisibleColumns(Integer index) const {
  if (index < 0) return nullptr;
  // The index drops by one at each visible column. With columns shown, hidden, shown and index 1,
  // the first takes it to 0, the hidden one leaves it alone and the third is returned.
  for (TdxTreeListColumn* c : FColumns)
    if (c->FVisible && index-- == 0) return c;
  return nullptr;
}

Integer TCustomdxTreeListControl::VisibleColumnCount() const {
  return static_cast<Integer>(std::count_if(FColumns.begin(), FColumns.end(), [](auto* c) { return c->FVisible; }));
}

// SameText ignores case, and the first match in list order wins.
TdxTreeListColumn* TCustomdxTreeListControl::ColumnByName(const String& name) const {
  for (TdxTreeListColumn* c : FColumns)
    if (SameText(c->Name(), name)) return c;
  return nullptr;
}

TdxTreeListColumn* TCustomdxTreeListControl::CreateColumn(TClass columnClass, TComponent* owner) {
  // A null class stands for the plain column class.
  if (!columnClass) columnClass = TdxTreeListColumn::StaticClass();
  auto* column = dynamic_cast<TdxTreeListColumn*>(columnClass->Create(owner));
  if (!column) TreeListError(Format("%s is not a column class", columnClass->Name));
  try {
    // The number goes up while the name is taken; a name that fails for any
    // other reason fails at once.
    for (Integer n = ColumnCount() + 1;; n++) {
      // For a control named Grid that has two columns the first try is GridColumn3, then
      // GridColumn4 if the owner already has a component of that name. Without an owner there is
      // nothing to search, so the first name is taken.
      String name = Name() + "Column" + IntToStr(n);
      if (owner && owner->FindComponent(name)) continue;
      column->SetName(name);
      break;
    }
    // Joining the control comes after naming, so a name that fails is raised while this control
    // does not yet know the column.
    column->SetTreeList(this);
  } catch (...) {
    delete column;
    throw;
  }
  return column;
}

void TCustomdxTreeListControl::AddColumn(TdxTreeListColumn* column) {
  // Appending keeps the absolute indexes of the columns already there, so the strings kept in text
  // nodes still line up.
  FColumns.push_back(column);
  column->FTreeList = this;
  ColumnChanged(nullptr);
}

// Detaches the column but does not delete it; the caller still owns the object.
void TCustomdxTreeListControl::RemoveColumn(TdxTreeListColumn* column) {
  column->FTreeList = nullptr;
  std::erase(FColumns, column);
  // FSortedColumns holds bare pointers as well. A column left in it would be used by the next sort
  // after its deletion.
  std::erase(FSortedColumns, column);
  // During destruction the layout is not worked out again, as nobody will use it.
  if (!IsDestroying()) ColumnChanged(nullptr);
}

void TCustomdxTreeListControl::DestroyColumns() {
  // One header change for them all: a change per column gone made clearing a wide grid quadratic.
  const bool lock = !FColumns.empty() && !IsDestroying();
  if (lock) LockColumnLayout();
  try {
    while (!FColumns.empty()) {
      TdxTreeListColumn* column = FColumns.back();
      // The column is detached before its delete, so its destructor runs with a null FTreeList and
      // FColumns no longer holds the pointer.
      RemoveColumn(column);
      FColumnBeingFreed = column;
      delete column;
      FColumnBeingFreed = nullptr;
    }
  } catch (...) {
    // The marker and the layout lock are put back on failure too; a lock left behind would keep
    // ColumnChanged silent from then on.
    FColumnBeingFreed = nullptr;
    if (lock) UnlockColumnLayout();
    throw;
  }
  if (lock) UnlockColumnLayout();
}

// Replaces the columns with copies of the source's; a null source just leaves the control without
// columns.
void TCustomdxTreeListControl::AssignColumns(TCustomdxTreeListControl* source) {
  Updating([&] {
    // The owner must be read before DestroyColumns frees the first column. New columns get the
    // same owner as the old ones, or this control if there were none.
    TComponent* owner = FColumns.empty() ? static_cast<TComponent*>(this) : FColumns.front()->Owner();
    DestroyColumns();
    if (source)
      for (TdxTreeListColumn* src : source->FColumns) {
        // Creating through the class of the source column keeps descendants what they are, where a
        // plain column would lose their own settings.
        auto* column = static_cast<TdxTreeListColumn*>(src->ClassType()->Create(owner));
        column->SetTreeList(this);
        column->Assign(src);
        column->SetName(src->Name());
      }
  });
}

// Takes one column whose settings changed, or null when the list as a whole did.
void TCustomdxTreeListControl::ColumnChanged(TdxTreeListColumn* column) {
  // Work skipped here is caught up later: Loaded normalizes and refreshes after loading, and the
  // last UnlockColumnLayout calls this again with null.
  if (IsLoading() || FColumnLayoutLock > 0) return;
  // A width that was never set follows the column's default. The field is written directly, so
  // cpWidth stays off and the width keeps following.
  if (column && !(column->FAssignedValues & TdxTreeListColumn::cpWidth)) column->FWidth = column->GetDefaultWidth();
  NormalizeHeaderRows();
  RefreshLayout();
}

void TCustomdxTreeListControl::UnlockColumnLayout() {
  // Locks nest. Only the step from 1 to 0 reports the change, and an unlock without a lock is
  // ignored, so the count cannot go below zero.
  if (FColumnLayoutLock > 0 && --FColumnLayoutLock == 0) ColumnChanged(nullptr);
}

// Visits a node before its children. The recursion goes as deep as the tree, and the child count
// is read again on each turn.
void TCustomdxTreeListControl::ForEachNode(TdxTreeListNode* node, const std::function<void(TdxTreeListNode*)>& proc) {
  proc(node);
  for (Integer i = 0; i < node->Count(); i++) ForEachNode(node->Items(i), proc);
}

void TCustomdxTreeListControl::ForEachNode(const std::function<void(TdxTreeListNode*)>& proc) {
  for (TdxTreeListNode* root : FRoots) ForEachNode(root, proc);
}

// Carries the strings of every text node along when a column changes its index, since strings are
// found by absolute column index.
void TCustomdxTreeListControl::ColumnMoved(Integer fromIndex, Integer toIndex) {
  if (fromIndex < 0 || toIndex < 0) return;
  // A node may hold fewer strings than there are columns. Growing it to cover both indexes keeps
  // the erase and the insert inside the vector.
  size_t need = static_cast<size_t>(std::max(fromIndex, toIndex)) + 1;
  ForEachNode([&](TdxTreeListNode* node) {
    TdxTreeListTextNode* text = TextNode(node);
    if (!text) return;
    auto& s = text->FStrings;
    if (s.size() < need) s.resize(need);
    // Moving index 0 to 2 in {A, B, C} takes A out, leaves {B, C} and inserts at 2, which gives
    // {B, C, A}. The target index counts places after the removal.
    String moved = std::move(s[static_cast<size_t>(fromIndex)]);
    s.erase(s.begin() + fromIndex);
    s.insert(s.begin() + toIndex, std::move(moved));
  });
}

void TCustomdxTreeListControl::GetChildren(const TGetChildProc& proc, TComponent* root) {
  TCustomdxTreeList::GetChildren(proc, root);
  // A column is reported if root owns it, or in any case while FAllColumnsAsChildren is set.
  for (TdxTreeListColumn* c : FColumns)
    if (FAllColumnsAsChildren || c->Owner() == root) proc(c);
}

void TCustomdxTreeListControl::SetChildOrder(TComponent* child, Integer order) {
  // The order is used as the column's index as it stands; a child that is not a column is ignored.
  if (auto* column = dynamic_cast<TdxTreeListColumn*>(child)) column->SetIndex(order);
}

void TCustomdxTreeListControl::Loaded() {
  // The inherited call comes first, because NormalizeHeaderRows returns at once for as long as
  // IsLoading holds.
  TCustomdxTreeList::Loaded();
  NormalizeHeaderRows();
  RebuildSortedColumns();
  RefreshLayout();
}

// ---------------------------------------------------------------------------
// Header layout.

bool TCustomdxTreeListControl::IsColumnInLayoutOf(TdxTreeListColumn* column) const {
  // A column is laid out if it is visible itself and its band exists and is visible. A negative
  // band index means it lies in no band.
  if (!column || !column->FVisible || column->FBandIndex < 0) return false;
  if (column->FBandIndex >= FBands->Count()) return false;
  return FBands->Items(column->FBandIndex)->Visible();
}

// Brings the row numbers of the columns back into a gapless range, band by band, and then has the
// layout built again.
void TCustomdxTreeListControl::NormalizeHeaderRows() {
  if (IsLoading() || IsDestroying()) return;
  // The cached rows are about to go out of date, so they are dropped before any row number moves.
  ClearNodeIndexCache();
  Integer rowCount = FHeaderPanelRowCount;
  // Lowering the row count pulls columns up to the last row left. std::clamp needs an upper bound
  // no lower than 0, so the row count must be at least 1, which SetHeaderPanelRowCount keeps.
  for (TdxTreeListColumn* c : FColumns) c->FRowIndex = std::clamp(c->FRowIndex, 0, rowCount - 1);
  // Squeeze out rows that no visible column of the band uses.
  for (Integer b = 0; b < FBands->Count(); b++) {
    // Columns of a hidden band are not squeezed and so keep their gaps until the band is shown.
    if (!FBands->Items(b)->Visible()) continue;
    // Going from the bottom up closes several gaps in one pass. With columns on rows 0 and 3 of
    // four, empty row 2 moves the lower one to 2, then empty row 1 moves it to 1.
    for (Integer row = rowCount - 1; row >= 0; row--) {
      bool used = false;
      for (TdxTreeListColumn* c : FColumns)
        if (c->FVisible && c->FBandIndex == b && c->RowIndex() == row) used = true;
      if (used) continue;
      for (TdxTreeListColumn* c : FColumns)
        if (c->FVisible && c->FBandIndex == b && c->RowIndex() > row) c->SetRowIndexDirect(c->RowIndex() - 1);
    }
  }
  // Columns beyond a band's used rows go to its last used row.
  for (Integer b = -1; b < FBands->Count(); b++) {
    // Band -1 is included for columns that lie in no band. With two used rows, a hidden column on
    // row 3 goes to row 1; with no visible column at all, the rest go to row 0.
    Integer used = 0;
    for (TdxTreeListColumn* c : FColumns)
      if (c->FVisible && c->FBandIndex == b) used = std::max(used, c->RowIndex() + 1);
    for (TdxTreeListColumn* c : FColumns)
      if (c->FBandIndex == b && c->RowIndex() >= std::max(used, 1)) c->SetRowIndexDirect(std::max(used - 1, 0));
  }
  // AutoHeaderPanelRowCount comes back here through SetHeaderPanelRowCount; the flag ends that
  // circle after one round.
  if (IsAutoHeaderPanelHeight() && !FAutoHeaderChange) AutoHeaderPanelRowCount();
  if (!IsUpdateLocked()) LayoutChanged();
}

// Makes the header panel as high as its lowest laid-out column asks for.
void TCustomdxTreeListControl::AutoHeaderPanelRowCount() {
  // The wanted rows come from FStoredRowIndex. FRowIndex has already been clamped to the present
  // row count, so it could never ask for more rows. A highest stored row of 2 gives three rows.
  Integer rows = 0;
  for (TdxTreeListColumn* c : FColumns)
    if (IsColumnInLayoutOf(c)) rows = std::max(rows, c->FStoredRowIndex);
  bool saved = FAutoHeaderChange;
  // The flag tells SetHeaderPanelRowCount that this is not an explicit choice, so automatic height
  // stays on, and it keeps NormalizeHeaderRows from calling back.
  FAutoHeaderChange = true;
  try {
    SetHeaderPanelRowCount(rows + 1);
  } catch (...) {
    FAutoHeaderChange = saved;
    throw;
  }
  FAutoHeaderChange = saved;
}

// Clears the bit directly and not through SetOptionsEx, so the change sets off no further work.
void TCustomdxTreeListControl::ResetAutoHeaderPanelHeight() { FOptionsEx &= ~tlxAutoHeaderPanelHeight; }

void TCustomdxTreeListControl::BandsChanged() {
  // Showing or hiding a band changes which columns count towards an automatic height, so the
  // number of rows is worked out anew.
  if (IsAutoHeaderPanelHeight()) {
    Updating([&] {
      AutoHeaderPanelRowCount();
    });
  } else {
    RefreshLayout();
  }
}

void TCustomdxTreeListControl::HeaderRowsChanged() { RefreshLayout(); }

// The bands are copied into the collection this control owns; the pointer passed in is not kept.
void TCustomdxTreeListControl::SetBands(TdxTreeListBands* value) { FBands->Assign(value); }

void TCustomdxTreeListControl::SetBandMaxRowCount(Integer value) {
  FBandMaxRowCount = std::clamp(value, 1, dxMaxRowCount);
  // Setting the same count again applies the new limit: with four rows and a new maximum of 2 the
  // count becomes 2. Raising the maximum changes nothing else.
  SetBandRowCount(FBandRowCount);
}

void TCustomdxTreeListControl::SetBandRowCount(Integer value) {
  value = std::clamp(value, 1, FBandMaxRowCount);
  if (value == FBandRowCount) return;
  FBandRowCount = value;
  BandsChanged();
}

void TCustomdxTreeListControl::SetHeaderMinRowCount(Integer value) {
  value = std::clamp(value, 1, dxMaxRowCount);
  if (value == FHeaderMinRowCount) return;
  FHeaderMinRowCount = value;
  HeaderRowsChanged();
}

void TCustomdxTreeListControl::SetHeaderPanelMaxRowCount(Integer value) {
  FHeaderPanelMaxRowCount = std::clamp(value, 1, dxMaxRowCount);
  // If the new maximum is below the present count, this also ends automatic height, since the
  // count changes as if it had been set by hand.
  SetHeaderPanelRowCount(FHeaderPanelRowCount);
}

void TCustomdxTreeListControl::SetHeaderPanelRowCount(Integer value) {
  value = std::clamp(value, 1, FHeaderPanelMaxRowCount);
  if (value == FHeaderPanelRowCount) return;
  // A count set from outside replaces the automatic one; a count from AutoHeaderPanelRowCount
  // leaves the option alone.
  if (!FAutoHeaderChange) ResetAutoHeaderPanelHeight();
  // The new count must be stored before NormalizeHeaderRows, which clamps the rows of the columns
  // to it.
  FHeaderPanelRowCount = value;
  // A header with several rows is no longer the default layout, so the flag goes off by itself.
  if (value > 1) FDefaultLayout = false;
  NormalizeHeaderRows();
  HeaderRowsChanged();
}

// Turning the flag on rebuilds the plain layout: band row hidden, one header row, one band with
// all columns in it. Turning it off only records the flag and leaves the layout as it is.
void TCustomdxTreeListControl::SetDefaultLayout(bool value) {
  if (value == FDefaultLayout) return;
  FDefaultLayout = value;
  if (!value) return;
  BeginUpdate();
  FInDefaultLayout = true;
  try {
    SetShowBands(false);
    SetHeaderPanelRowCount(1);
    while (FBands->Count() > 1) delete FBands->Items(FBands->Count() - 1);
    // The loop before this deletes from the end, so the first band survives. With an empty
    // collection one is added, and the next steps can count on band 0.
    if (FBands->Count() == 0) FBands->Add();
    FBands->Items(0)->SetVisible(true);
    // Band indexes are written directly, without a notice per column; the NormalizeHeaderRows call
    // after the block does the work once.
    for (TdxTreeListColumn* c : FColumns) c->FBandIndex = 0;
  } catch (...) {
    FInDefaultLayout = false;
    EndUpdate();
    throw;
  }
  FInDefaultLayout = false;
  // Rows are tidied after all columns share band 0, and before EndUpdate closes the update.
  NormalizeHeaderRows();
  EndUpdate();
}

void TCustomdxTreeListControl::LayoutChanged() { UpdateNodeIndexCache(); }

void TCustomdxTreeListControl::ClearColumnCache() {
  FVisibleColumnToAbsolute.clear();
  FColumnWidths.clear();
}

void TCustomdxTreeListControl::ClearNodeIndexCache() {
  // While the cache is frozen, everything stays, the band tables and column widths included.
  if (FCacheFrozen) return;
  TCustomdxTreeList::ClearNodeIndexCache();
  FBandVisibleToAbsolute.clear();
  FBandAbsoluteToVisible.clear();
  FBandRows.clear();
  ClearColumnCache();
}

void TCustomdxTreeListControl::ClearNodeHeights() {
  TCustomdxTreeList::ClearNodeHeights();
  // Column widths are dropped along with the node heights and are measured again on the next
  // request.
  ClearColumnCache();
}

void TCustomdxTreeListControl::UpdateNodeIndexCache() {
  TCustomdxTreeList::UpdateNodeIndexCache();
  // The order matters: MakeColumnCache flattens the band rows that MakeColumnLayout has just
  // filled.
  MakeColumnLayout();
  MakeColumnCache();
}

void TCustomdxTreeListControl::MakeColumnLayout() {
  FBuildingCaches = true;
  // Hidden bands keep the -1. For bands shown, hidden, shown the tables become {0, 2} from visible
  // to absolute and {0, -1, 1} the other way.
  std::vector<Integer> visibleToAbsolute, absoluteToVisible(static_cast<size_t>(FBands->Count()), -1);
  std::vector<std::vector<std::vector<Integer>>> bandRows;
  for (Integer b = 0; b < FBands->Count(); b++) {
    if (!FBands->Items(b)->Visible()) continue;
    absoluteToVisible[static_cast<size_t>(b)] = static_cast<Integer>(visibleToAbsolute.size());
    visibleToAbsolute.push_back(b);
    std::vector<std::vector<Integer>> rows;
    for (Integer i = 0; i < ColumnCount(); i++) {
      TdxTreeListColumn* c = FColumns[static_cast<size_t>(i)];
      if (!c->FVisible || c->FBandIndex != b) continue;
      size_t row = static_cast<size_t>(c->RowIndex());
      // A row is created when a column needs it, so a row number that is skipped leaves an empty
      // row and the outer index still equals the row index.
      if (rows.size() <= row) rows.resize(row + 1);
      rows[row].push_back(i);  // list order is the order inside a row
    }
    bandRows.push_back(std::move(rows));
  }
  // The tables are built in locals and moved in together, so nobody reads one that is half filled.
  FBandVisibleToAbsolute = std::move(visibleToAbsolute);
  FBandAbsoluteToVisible = std::move(absoluteToVisible);
  FBandRows = std::move(bandRows);
  FBuildingCaches = false;
}

void TCustomdxTreeListControl::MakeColumnCache() {
  FVisibleColumnToAbsolute.clear();
  // If the caches cannot be used, the list stays empty and GetAbsoluteColumnIndex turns to the
  // base class.
  if (!CachesUsable()) return;
  // Visible columns are numbered by band, then row, then place in the row. Band 0 with rows {1, 3}
  // and {0}, followed by band 1 with {2}, gives 1, 3, 0, 2.
  for (const auto& rows : FBandRows)
    for (const auto& row : rows) FVisibleColumnToAbsolute.insert(FVisibleColumnToAbsolute.end(), row.begin(), row.end());
}

// Both ways give the highest used row plus one; the second walks the columns and serves while no
// caches exist.
Integer TCustomdxTreeListControl::GetBandRowCount(Integer visibleBand) {
  if (CachesUsable())
    return visibleBand >= 0 && visibleBand < static_cast<Integer>(FBandRows.size())
               ? static_cast<Integer>(FBandRows[static_cast<size_t>(visibleBand)].size())
               : 0;
  Integer b = FBands->GetAbsoluteIndex(visibleBand);
  if (b < 0) return 0;
  Integer rows = 0;
  for (TdxTreeListColumn* c : FColumns)
    if (c->FVisible && c->FBandIndex == b) rows = std::max(rows, c->RowIndex() + 1);
  return rows;
}

Integer TCustomdxTreeListControl::GetRowColumnCount(Integer visibleBand, Integer row) {
  if (CachesUsable()) {
    if (visibleBand < 0 || visibleBand >= static_cast<Integer>(FBandRows.size())) return 0;
    const auto& rows = FBandRows[static_cast<size_t>(visibleBand)];
    return row >= 0 && row < static_cast<Integer>(rows.size()) ? static_cast<Integer>(rows[static_cast<size_t>(row)].size())
                                                               : 0;
  }
  Integer b = FBands->GetAbsoluteIndex(visibleBand);
  if (b < 0) return 0;
  // Without caches the row is counted from the columns themselves, under the same conditions that
  // MakeColumnLayout uses to fill it.
  return static_cast<Integer>(std::count_if(FColumns.begin(), FColumns.end(), [&](TdxTreeListColumn* c) {
    return c->FVisible && c->FBandIndex == b && c->RowIndex() == row;
  }));
}

// Turns a place in the header into an absolute column index, or -1 if no column is there.
Integer TCustomdxTreeListControl::GetColumnAt(Integer visibleBand, Integer row, Integer col) {
  if (CachesUsable()) {
    if (visibleBand < 0 || visibleBand >= static_cast<Integer>(FBandRows.size())) return -1;
    const auto& rows = FBandRows[static_cast<size_t>(visibleBand)];
    if (row < 0 || row >= static_cast<Integer>(rows.size())) return -1;
    const auto& cols = rows[static_cast<size_t>(row)];
    return col >= 0 && col < static_cast<Integer>(cols.size()) ? cols[static_cast<size_t>(col)] : -1;
  }
  Integer b = FBands->GetAbsoluteIndex(visibleBand);
  if (b < 0 || col < 0) return -1;
  for (Integer i = 0; i < ColumnCount(); i++) {
    TdxTreeListColumn* c = FColumns[static_cast<size_t>(i)];
    // Matching columns count col down, so the third match answers col 2. This follows list order,
    // the same order the cached rows have.
    if (c->FVisible && c->FBandIndex == b && c->RowIndex() == row && col-- == 0) return i;
  }
  return -1;
}

Integer TCustomdxTreeListControl::GetAbsoluteColumnIndex(Integer visibleColumn) {
  // An empty table is not taken as an answer, since it looks the same whether it was never built
  // or no column is shown; the base class decides then.
  if (!FVisibleColumnToAbsolute.empty() && CachesUsable())
    return visibleColumn >= 0 && visibleColumn < static_cast<Integer>(FVisibleColumnToAbsolute.size())
               ? FVisibleColumnToAbsolute[static_cast<size_t>(visibleColumn)]
               : -1;
  return TCustomdxTreeList::GetAbsoluteColumnIndex(visibleColumn);
}

// ---------------------------------------------------------------------------
// Band and column answers.

static TdxTreeListBand* BandAt(TdxTreeListBands* bands, Integer index) {
  // The index counts all bands, hidden ones included. Visible band numbers go through VisibleItems
  // or GetAbsoluteIndex.
  return index >= 0 && index < bands->Count() ? bands->Items(index) : nullptr;
}

TAlignment TCustomdxTreeListControl::GetBandAlignment(Integer band) {
  TdxTreeListBand* b = BandAt(FBands, band);
  return b ? b->Alignment() : taLeftJustify;
}

String TCustomdxTreeListControl::GetBandCaption(Integer band) {
  TdxTreeListBand* b = BandAt(FBands, band);
  return b ? b->Caption() : String();
}

Integer TCustomdxTreeListControl::GetBandWidth(Integer band) {
  TdxTreeListBand* b = BandAt(FBands, band);
  return b ? b->Width() : 0;
}

TAlignment TCustomdxTreeListControl::GetVisibleBandAlignment(Integer visibleBand) {
  TdxTreeListBand* b = FBands->VisibleItems(visibleBand);
  return b ? b->Alignment() : taLeftJustify;
}

// Only the first visible band can be the left fixed one; a band with bfLeft further in is not
// reported.
Integer TCustomdxTreeListControl::GetLeftFixedBandIndex() {
  TdxTreeListBand* b = FBands->VisibleItems(0);
  return b && b->Fixed() == bfLeft ? 0 : -1;
}

// The mirror of the left side: only the last visible band is looked at, and the answer is its
// visible number.
Integer TCustomdxTreeListControl::GetRightFixedBandIndex() {
  Integer last = FBands->VisibleCount() - 1;
  TdxTreeListBand* b = FBands->VisibleItems(last);
  return b && b->Fixed() == bfRight ? last : -1;
}

Integer TCustomdxTreeListControl::GetVisibleBandMinWidth(Integer visibleBand) {
  TdxTreeListBand* b = FBands->VisibleItems(visibleBand);
  return b ? b->MinWidth() : 0;
}

Integer TCustomdxTreeListControl::GetVisibleBandWidth(Integer visibleBand) {
  TdxTreeListBand* b = FBands->VisibleItems(visibleBand);
  return b ? b->Width() : 0;
}

String TCustomdxTreeListControl::GetVisibleBandCaption(Integer visibleBand) {
  TdxTreeListBand* b = FBands->VisibleItems(visibleBand);
  return b ? b->Caption() : String();
}

bool TCustomdxTreeListControl::GetVisibleBandOnlyOwnColumns(Integer visibleBand) {
  TdxTreeListBand* b = FBands->VisibleItems(visibleBand);
  return b ? b->OnlyOwnColumns() : false;
}

TAlignment TCustomdxTreeListControl::GetHeaderAlignment(Integer column) {
  TdxTreeListColumn* c = Columns(column);
  return c ? c->HeaderAlignment() : taLeftJustify;
}

Integer TCustomdxTreeListControl::GetColumnBandIndex(Integer column) {
  TdxTreeListColumn* c = Columns(column);
  return c ? c->BandIndex() : 0;
}

Integer TCustomdxTreeListControl::GetColumnColIndex(Integer column) {
  TdxTreeListColumn* c = Columns(column);
  return c ? c->ColIndex() : 0;
}

Integer TCustomdxTreeListControl::GetHeaderMaxLineCount(Integer column) {
  TdxTreeListColumn* c = Columns(column);
  return c ? c->HeaderMaxLineCount() : 1;
}

Integer TCustomdxTreeListControl::GetColumnMinWidth(Integer column) {
  TdxTreeListColumn* c = Columns(column);
  if (!c) return 0;
  // A column that may not be sized reports its full width as the minimum, so nothing can shrink
  // it.
  return c->Sizing() ? c->MinWidth() : c->Width();
}

Integer TCustomdxTreeListControl::GetColumnRowIndex(Integer column) {
  TdxTreeListColumn* c = Columns(column);
  return c ? c->RowIndex() : 0;
}

TdxTreeListColumnSort TCustomdxTreeListControl::GetColumnSorted(Integer column) {
  TdxTreeListColumn* c = Columns(column);
  if (!c) return csNone;
  TdxTreeListColumnSort sorted = c->Sorted();
  // The handler can change the sort mark that is reported; the column's own Sorted value is left
  // as it was.
  OnGetColumnSorted(this, c, sorted);
  return sorted;
}

bool TCustomdxTreeListControl::GetColumnTabStop(Integer column) {
  TdxTreeListColumn* c = Columns(column);
  // An index without a column counts as a tab stop.
  return c ? c->TabStop() : true;
}

String TCustomdxTreeListControl::GetHeaderCaption(Integer column) {
  TdxTreeListColumn* c = Columns(column);
  // DisableCaption blanks the text in the header only; GetCellHeaderText still returns the
  // caption.
  return c && !c->DisableCaption() ? c->Caption() : String();
}

String TCustomdxTreeListControl::GetCellHeaderText(Integer column) {
  TdxTreeListColumn* c = Columns(column);
  return c ? c->Caption() : String();
}

Integer TCustomdxTreeListControl::GetColumnWidth(Integer column) {
  TdxTreeListColumn* c = Columns(column);
  return c ? c->Width() : 0;
}

TAlignment TCustomdxTreeListControl::GetCellAlignment(TdxTreeListNode* node, Integer column) {
  TdxTreeListColumn* c = Columns(column);
  return c ? c->Alignment() : taLeftJustify;
}

bool TCustomdxTreeListControl::HasHeaderGlyph(Integer column) {
  TdxTreeListColumn* c = Columns(column);
  return c && c->HasHeaderGlyph();
}

TColor TCustomdxTreeListControl::GetColumnColor(Integer column) {
  TdxTreeListColumn* c = Columns(column);
  // Without a column the control's own colour serves, just as GetColumnFont falls back to the
  // control's font.
  return c ? c->Color() : Color();
}

TFont* TCustomdxTreeListControl::GetColumnFont(Integer column) {
  TdxTreeListColumn* c = Columns(column);
  return c ? c->Font() : Font();
}

bool TCustomdxTreeListControl::HasColumnFont(Integer column) {
  TdxTreeListColumn* c = Columns(column);
  return c && c->FontAssigned();
}

void TCustomdxTreeListControl::Dispatch(TMessage& message) {
  // The base class handles the message first, and the columns follow the change afterwards.
  TCustomdxTreeList::Dispatch(message);
  if (message.Msg != CM_FONTCHANGED) return;
  // Columns without a font of their own take the new one.
  Updating([&] {
    // A column with no FFont yet holds no copy that could be out of date, so it is skipped.
    for (TdxTreeListColumn* c : FColumns)
      if (!c->FontAssigned() && c->FFont) c->CopyControlFont();
  });
}

bool TCustomdxTreeListControl::IsColumnMultiLine(Integer column) {
  TdxTreeListColumn* c = Columns(column);
  return c && c->IsMultiLine();
}

bool TCustomdxTreeListControl::IsExistFooterCell(Integer column) {
  bool exist = false;
  // Without a handler the answer stays false.
  OnIsExistFooterCell(this, column, exist);
  return exist;
}

bool TCustomdxTreeListControl::CanBandSizing(Integer visibleBand) {
  TdxTreeListBand* b = FBands->VisibleItems(visibleBand);
  // Both the band's own setting and the tlxBandSizing option must allow it; GetBandSizing asks the
  // band alone.
  return b && b->Sizing() && (FOptionsEx & tlxBandSizing) != 0;
}

bool TCustomdxTreeListControl::CanColumnSizing(Integer column) {
  TdxTreeListColumn* c = Columns(column);
  return c && c->Sizing() && (FOptions & tloColumnSizing) != 0;
}

void TCustomdxTreeListControl::SetVisibleBandWidth(Integer visibleBand, Integer width) {
  if (TdxTreeListBand* b = FBands->VisibleItems(visibleBand)) b->SetWidth(width);
}

void TCustomdxTreeListControl::SetColumnWidth(Integer column, Integer width) {
  TdxTreeListColumn* c = Columns(column);
  // A column that is fixed in size ignores the request without an error.
  if (!c || !c->Sizing()) return;
  c->FWidth = std::max(width, c->MinWidth());
  // From here on the width counts as set, so ColumnChanged and RestoreColumnsDefaults no longer
  // replace it with the default.
  c->FAssignedValues |= TdxTreeListColumn::cpWidth;
  // Display widths were worked out from the old width and may differ for the whole row, so all of
  // them go.
  FColumnWidths.clear();
}

bool TCustomdxTreeListControl::GetBandSizing(Integer visibleBand) {
  TdxTreeListBand* b = FBands->VisibleItems(visibleBand);
  return b && b->Sizing();
}

bool TCustomdxTreeListControl::GetColumnSizing(Integer column) {
  TdxTreeListColumn* c = Columns(column);
  return c && c->Sizing();
}

Integer TCustomdxTreeListControl::GetColumnDisplayWidth(Integer column) {
  // Widths of one layout are kept while its caches live and the band area keeps its width.
  if (!CachesUsable() || IsUpdateLocked() || column < 0 || column >= ColumnCount())
    return TCustomdxTreeList::GetColumnDisplayWidth(column);
  Integer area = GetBandsAreaRect().Width();
  // A new area width or a changed number of columns makes the kept widths useless; all are reset
  // to -1, which marks a width not yet measured.
  if (area != FColumnWidthsArea || FColumnWidths.size() != FColumns.size()) {
    FColumnWidths.assign(FColumns.size(), -1);
    FColumnWidthsArea = area;
  }
  if (Integer cached = FColumnWidths[static_cast<size_t>(column)]; cached >= 0) return cached;
  // A row's widths come together, so a wide grid is measured once, not once per column.
  Integer b = GetVisibleBandIndex(GetColumnBandIndex(column));
  // A column whose band is not shown takes no room.
  if (b < 0) return 0;
  Integer r = GetColumnRowIndex(column), result = 0;
  const std::vector<Integer> widths = GetRowDisplayWidths(b, r);
  for (size_t k = 0; k < widths.size(); k++) {
    // k is the place within the row; GetColumnAt turns it into the absolute index under which
    // widths are kept. A hidden column never turns up in its row, so its result stays 0.
    Integer c = GetColumnAt(b, r, static_cast<Integer>(k));
    if (c >= 0 && c < ColumnCount()) FColumnWidths[static_cast<size_t>(c)] = widths[k];
    if (c == column) result = widths[k];
  }
  return result;
}

Integer TCustomdxTreeListControl::GetColumnRowHeight(TCanvas* canvas, Integer column) {
  Integer height = TCustomdxTreeList::GetColumnRowHeight(canvas, column);
  // The column can raise the height to its own minimum but cannot lower the base class's value.
  if (TdxTreeListColumn* c = Columns(column)) height = std::max(height, c->GetMinRowHeight(canvas));
  return height;
}

Integer TCustomdxTreeListControl::GetMaxColumnRowHeight(TCanvas* canvas) {
  // The shown columns of the shown bands in one walk of the list: the walk by band and row asks for each
  // column by its place, itself a walk of the list before the layout caches exist.
  Integer result = 0;
  for (Integer i = 0; i < ColumnCount(); i++) {
    TdxTreeListColumn* c = FColumns[static_cast<size_t>(i)];
    // A column in no band, or with a band index out of range, gets null here and adds nothing to
    // the height.
    TdxTreeListBand* band = c->FVisible ? BandAt(FBands, c->FBandIndex) : nullptr;
    if (band && band->Visible()) result = std::max(result, GetColumnRowHeight(canvas, i));
  }
  return result;
}

bool TCustomdxTreeListControl::CalcRowLineHeight(TdxTreeListNode* node, Integer column, const String& text,
                                                 Integer boundsWidth, Integer textHeight, Integer maxLineCount,
                                                 bool inflateFlag, bool gridFlag, Integer& lineCount,
                                                 Integer& lineHeight) {
  TdxTreeListColumn* c = Columns(column);
  bool done = false;
  // The handler comes first. If it sets done, its line count and line height stand as they are.
  OnCalcRowLineHeight(this, node, c, text, boundsWidth, textHeight, maxLineCount, inflateFlag, gridFlag, lineCount,
                      lineHeight, done);
  if (done) return true;
  // False leaves the measuring to the caller, for a missing column or one that uses the control's
  // font.
  if (!c || !c->FontAssigned()) return false;
  // A column with its own font wraps in that font, one line as high as it.
  Integer height = 0;
  lineCount = CalcTextLines(text, boundsWidth, 0, height, gridFlag, inflateFlag, c->Font(), maxLineCount);
  // The total height less 3 is shared among the lines: 45 for three lines gives 14 each. With no
  // lines the caller's line height is kept, which also avoids a division by zero.
  lineHeight = lineCount > 0 ? (height - 3) / lineCount : lineHeight;
  return true;
}

void TCustomdxTreeListControl::ScaleHiddenBandWidths(Integer num, Integer den) {
  // MulDiv answers -1 for a zero divisor, which would otherwise end up as a band width.
  if (den == 0) return;
  Updating([&] {
    for (Integer i = 0; i < FBands->Count(); i++) {
      TdxTreeListBand* b = FBands->Items(i);
      // MulDiv multiplies in 64 bits and rounds to the nearest value: 75 scaled by 1 over 2 gives
      // 38.
      if (!b->Visible() && b->Sizing()) b->SetWidth(MulDiv(b->Width(), num, den));
    }
  });
}

void TCustomdxTreeListControl::ScaleHiddenColumnWidths(Integer visibleBand, Integer num, Integer den) {
  // Columns store absolute band indexes, so the visible number is converted before they are
  // compared.
  Integer band = FBands->GetAbsoluteIndex(visibleBand);
  if (band < 0 || den == 0) return;
  Updating([&] {
    for (TdxTreeListColumn* c : FColumns)
      if (c->BandIndex() == band && !c->Visible() && c->Sizing()) c->SetWidth(MulDiv(c->Width(), num, den));
  });
}

void TCustomdxTreeListControl::DoBandClick(Integer band) {
  if (TdxTreeListBand* b = BandAt(FBands, band)) OnBandClick(this, b);
}

void TCustomdxTreeListControl::DoHeaderClick(Integer column) {
  TdxTreeListColumn* c = Columns(column);
  if (!c) return;
  OnHeaderClick(this, c);
  // Sorting follows after the click event, so the handler still sees the old sort order.
  if (IsAutoSort()) DoColumnClick(c);
}

String TCustomdxTreeListControl::GetNodeDragText(TdxTreeListNode* node, Integer column) {
  String text = TCustomdxTreeList::GetNodeDragText(node, column);
  OnGetNodeDragText(this, node, Columns(column), text);
  return text;
}

void TCustomdxTreeListControl::MoveBand(Integer fromVisible, Integer toVisible) {
  TdxTreeListBand* b = FBands->VisibleItems(fromVisible);
  // SetIndex counts hidden bands too, so the target is converted. With bands shown, hidden, shown,
  // visible position 1 means index 2.
  Integer target = FBands->GetAbsoluteIndex(toVisible);
  if (b && target >= 0) b->SetIndex(target);
}

bool TCustomdxTreeListControl::CanBandDragging(Integer visibleBand) {
  TdxTreeListBand* b = FBands->VisibleItems(visibleBand);
  if (!b || !TCustomdxTreeList::CanBandDragging(visibleBand)) return false;
  // Fixed bands hold their place at the edge. The handler is asked last, when everything else
  // allows the drag, so it can refuse but not permit more.
  if (b->Fixed() != bfNone || b->DisableDragging()) return false;
  bool allow = true;
  OnCanBandDragging(this, b, allow);
  return allow;
}

bool TCustomdxTreeListControl::IsBandDisableCustomizing(Integer band) {
  TdxTreeListBand* b = BandAt(FBands, band);
  return b && b->DisableCustomizing();
}

void TCustomdxTreeListControl::HideBand(Integer band) {
  TdxTreeListBand* b = BandAt(FBands, band);
  if (!b) return;
  b->SetVisible(false);
  OnHideBand(this, b);
}

bool TCustomdxTreeListControl::IsBandHidden(Integer band) {
  TdxTreeListBand* b = BandAt(FBands, band);
  return b && !b->Visible();
}

void TCustomdxTreeListControl::ShowBand(Integer band, Integer visiblePosition) {
  TdxTreeListBand* b = BandAt(FBands, band);
  if (!b) return;
  // The band is made visible before its target is looked up, so the visible position already
  // counts the band itself. A position past the end puts it last, and a band shown alone is not
  // moved.
  Updating([&] {
    b->SetVisible(true);
    if (FBands->VisibleCount() > 1) {
      Integer target = FBands->GetAbsoluteIndex(visiblePosition);
      b->SetIndex(target >= 0 ? target : FBands->Count() - 1);
    }
  });
  OnShowBand(this, b);
}

bool TCustomdxTreeListControl::CanHeaderDragging(Integer column) {
  TdxTreeListColumn* c = Columns(column);
  if (!c || !TCustomdxTreeList::CanHeaderDragging(column) || c->DisableDragging()) return false;
  bool allow = true;
  OnCanHeaderDragging(this, c, allow);
  return allow;
}

bool TCustomdxTreeListControl::IsColumnDisableCustomizing(Integer column) {
  TdxTreeListColumn* c = Columns(column);
  return c && c->DisableCustomizing();
}

void TCustomdxTreeListControl::MoveColumnHeader(Integer column, Integer visibleBand, Integer row, Integer col) {
  TdxTreeListColumn* c = Columns(column);
  if (!c) return;
  PlaceColumn(c, visibleBand, row, col, false);
  OnHeaderMoved(this, c);
}

// The column is the third argument here but the first in MoveColumnHeader. All four are integers,
// so a mix-up compiles without a word.
void TCustomdxTreeListControl::ShowColumnHeader(Integer visibleBand, Integer row, Integer column, Integer col) {
  TdxTreeListColumn* c = Columns(column);
  if (!c) return;
  PlaceColumn(c, visibleBand, row, col, true);
  // The event gets the place read back from the column, which can differ from the one asked for
  // once the rows have been normalized.
  OnShowHeader(this, c, c->BandIndex(), c->RowIndex(), c->ColIndex());
}

void TCustomdxTreeListControl::DoStartBandDragging(Integer band) {
  TCustomdxTreeList::DoStartBandDragging(band);
  if (TdxTreeListBand* b = BandAt(FBands, band)) OnStartBandDragging(this, b);
}

void TCustomdxTreeListControl::DoStartHeaderDragging(Integer column) {
  TCustomdxTreeList::DoStartHeaderDragging(column);
  if (TdxTreeListColumn* c = Columns(column)) OnStartHeaderDragging(this, c);
}

void TCustomdxTreeListControl::DoDragOverBand(TPoint point, Integer band, bool& accept) {
  if (TdxTreeListBand* b = BandAt(FBands, band)) OnDragOverBand(this, b, point, accept);
}

void TCustomdxTreeListControl::DoDragOverHeader(TPoint point, Integer column, bool& accept) {
  if (TdxTreeListColumn* c = Columns(column)) OnDragOverHeader(this, c, point, accept);
}

void TCustomdxTreeListControl::DoDragEndBand(TPoint point, Integer band, Integer& newIndex, bool& accept) {
  if (TdxTreeListBand* b = BandAt(FBands, band)) OnDragEndBand(this, b, point, newIndex, accept);
}

void TCustomdxTreeListControl::DoDragEndHeader(TPoint point, Integer column, TdxHeaderPosInfo& pos, bool& accept) {
  TdxTreeListColumn* c = Columns(column);
  if (!c) return;
  // The handler may change both the target position and accept, so the test below works on its
  // answer.
  OnDragEndHeader(this, c, point, pos, accept);
  // With one band the move reads as a move within the row.
  if (accept && pos.Kind == dxhpMove && FBands->VisibleCount() == 1 && IsColumnInLayoutOf(c))
    OnColumnMoved(this, c->ColIndex(), pos.Position);
}

void TCustomdxTreeListControl::PlaceColumn(TdxTreeListColumn* c, Integer visibleBand, Integer row, Integer col,
                                           bool show) {
  Updating([&] {
    // The order counts: the row belongs to the band and the place belongs to the row, so band,
    // visibility and row are settled before SetColIndex.
    c->SetBandIndex(FBands->GetAbsoluteIndex(visibleBand));
    if (show) c->SetVisible(true);
    c->SetRowIndex(row);
    c->SetColIndex(col);
  });
}

void TCustomdxTreeListControl::HideColumnHeader(Integer column) {
  TdxTreeListColumn* c = Columns(column);
  if (!c) return;
  c->SetVisible(false);
  OnHideHeader(this, c);
}

bool TCustomdxTreeListControl::IsColumnHiddenForCustomizing(Integer column) {
  TdxTreeListColumn* c = Columns(column);
  // Decides whether the customizing list offers the column; one with DisableCustomizing is left
  // out even when hidden.
  if (!c || c->DisableCustomizing()) return false;
  if (!c->Visible() || c->BandIndex() < 0) return true;
  // A visible column inside a hidden band is listed only if FShowHiddenInCustomizeBox is set.
  return FShowHiddenInCustomizeBox && IsBandHidden(c->BandIndex());
}

bool TCustomdxTreeListControl::IsColumnInLayout(Integer column) { return IsColumnInLayoutOf(Columns(column)); }

void TCustomdxTreeListControl::ApplyBandBestFit(Integer band) {
  Integer vb = FBands->GetVisibleIndex(band);
  // A hidden band has no visible index, and its columns are left as they are.
  if (vb < 0) return;
  Updating([&] {
    for (Integer r = 0; r < GetBandRowCount(vb); r++)
      for (Integer c = 0; c < GetRowColumnCount(vb, r); c++) ApplyBestFit(Columns(GetColumnAt(vb, r, c)));
  });
}

void TCustomdxTreeListControl::ApplyColumnBestFit(Integer column) {
  // The test for null is needed: ApplyBestFit reads null as all columns, so a wrong index would
  // resize the whole grid.
  if (TdxTreeListColumn* c = Columns(column)) ApplyBestFit(c);
}

// Measures the text of every node in the column and its caption, then sets the widest as the
// width. Null fits all columns in turn.
void TCustomdxTreeListControl::ApplyBestFit(TdxTreeListColumn* column) {
  if (!column) {
    Updating([&] {
      for (TdxTreeListColumn* c : FColumns) ApplyBestFit(c);
    });
    return;
  }
  // Measured on a canvas over the screen, so that a control without a window can fit too.
  TdxScreenCanvas screen;
  TCanvas& canvas = *screen;
  Integer widest = 0;
  canvas.Font()->Assign(Font());
  // One digit's width in the control's font serves as the margin on either side: a widest text of
  // 80 with a margin of 6 gives 92.
  Integer margin = canvas.TextWidth("0");
  Integer index = column->GetIndex();
  // The column that carries the tree lines also holds each node's indent and images.
  bool treeColumn = IsColumnInLayoutOf(column) && FBands->GetVisibleIndex(column->BandIndex()) == 0 &&
                    column->ColIndex() == 0;
  Integer li = Metrics().LevelIndent;
  ForEachNode([&](TdxTreeListNode* node) {
    // Group nodes do not count towards the width of a column.
    if (IsGroupNode(node)) return;
    Integer width = column->GetTextWidth(&canvas, GetCellText(node, index));
    if (treeColumn) {
      // Deeper nodes start further right: level 2 with an indent of 19 adds 38 to the text width.
      width += li * node->Level();
      if (IsRootLevelIndentDropped() && !FGridMode) width += li;
      width -= GetGroupIndentWidth();
      if (node->StateIndex() != -1) width += Metrics().StateImageWidth;
      // One image width is added if either image index is set, as both share one place.
      if (node->ImageIndex() != -1 || node->SelectedIndex() != -1) width += Metrics().ImageWidth;
    }
    widest = std::max(widest, width);
  });
  // The caption is measured too, so a column with short cells or no nodes still fits its header.
  widest = std::max(widest, column->GetTextWidth(&canvas, column->Caption()));
  widest += 2 * margin;
  // A column that may not be sized keeps its width, although it has been measured.
  if (column->Sizing()) column->SetWidth(widest);
}

void TCustomdxTreeListControl::RestoreColumnsDefaults() {
  Updating([&] {
    // Only widths are restored, and only those without the cpWidth mark; a width set through
    // SetColumnWidth survives.
    for (TdxTreeListColumn* c : FColumns)
      if (!(c->FAssignedValues & TdxTreeListColumn::cpWidth)) c->FWidth = c->GetDefaultWidth();
  });
}

bool TCustomdxTreeListControl::IsShowButtonAlways(Integer x, Integer y, bool deflt) {
  bool result = TCustomdxTreeList::IsShowButtonAlways(x, y, deflt);
  // The column can turn a yes into a no but not the other way round. Without a focused column the
  // base answer stands.
  if (TdxTreeListColumn* c = Columns(GetAbsoluteColumnIndex(FocusedColumn())))
    result = result && c->IsShowButtonAlways(x, y, deflt);
  return result;
}

// ---------------------------------------------------------------------------
// Editors and editing.

TdxInplaceEdit* TCustomdxTreeListControl::CreateEditor(Integer visibleColumn) {
  TdxTreeListColumn* c = Columns(GetAbsoluteColumnIndex(visibleColumn));
  TClass cls = c ? c->GetEditorClass() : nullptr;
  // Null tells the caller that there is no editor: the column is missing, it names no class, or
  // the class is not an in-place editor.
  if (!cls || !cls->InheritsFrom(TdxInplaceEdit::StaticClass())) return nullptr;
  auto* editor = static_cast<TdxInplaceEdit*>(cls->Create(this));
  editor->SetContainer(this);
  // The list lets FindEditor use the editor again and the destructor free it.
  FEditors.push_back(editor);
  return editor;
}

TdxInplaceEdit* TCustomdxTreeListControl::FindEditor(Integer visibleColumn) {
  TdxTreeListColumn* c = Columns(GetAbsoluteColumnIndex(visibleColumn));
  TClass cls = c ? c->GetEditorClass() : nullptr;
  if (!cls) return nullptr;
  // The class must match exactly, descendants do not count. Columns with the same editor class
  // therefore share one editor.
  for (TdxInplaceEdit* editor : FEditors)
    if (editor->ClassType() == cls) return editor;
  return nullptr;
}

void TCustomdxTreeListControl::DoEditing(TdxTreeListNode* node, bool& allow) {
  TCustomdxTreeList::DoEditing(node, allow);
  // A refusal by the base class or its handlers is final; the column can only narrow it further.
  if (!allow) return;
  // A read-only column keeps its cells out of the editor.
  if (TdxTreeListColumn* c = Columns(GetAbsoluteColumnIndex(FocusedColumn()))) allow = c->CanEditing() && !c->ReadOnly();
}

String TCustomdxTreeListControl::GetEditText() {
  // FEditedColumn is a visible number, while strings are kept by absolute index, hence the
  // conversion.
  return FEditedNode ? GetNodeString(FEditedNode, GetAbsoluteColumnIndex(FEditedColumn)) : String();
}

void TCustomdxTreeListControl::AssignEditValue(TdxTreeListNode* node, Integer column, const String& text) {
  // The text is stored before the base class runs, so code called from there already reads the new
  // string.
  if (node && column >= 0) SetNodeString(node, column, text);
  TCustomdxTreeList::AssignEditValue(node, column, text);
}

bool TCustomdxTreeListControl::CanEditModify() {
  TdxTreeListColumn* c = Columns(GetAbsoluteColumnIndex(FocusedColumn()));
  return c && !c->ReadOnly();
}

// ---------------------------------------------------------------------------
// Sorting bookkeeping.

TdxTreeListColumn* TCustomdxTreeListControl::SortedColumns(Integer index) const {
  if (index < 0 || index >= SortedColumnCount()) return nullptr;
  return FSortedColumns[static_cast<size_t>(index)];
}

void TCustomdxTreeListControl::EndSorting() {
  // The count stops at zero. Nodes are sorted again when the last lock goes, and also when none
  // was held.
  if (FSortingLock > 0) FSortingLock--;
  if (FSortingLock == 0) SortingChanged();
}

bool TCustomdxTreeListControl::CanColumnClick(TdxTreeListColumn* column) {
  bool allow = true;
  // Without a handler a click is allowed.
  OnColumnClick(this, column, allow);
  return allow;
}

void TCustomdxTreeListControl::DoColumnClick(TdxTreeListColumn* column) {
  if (!column || !CanColumnClick(column)) return;
  // With FSortCtrl set a click takes the sorting off. Otherwise it goes from none to up, from up
  // to down and back to up.
  if (FSortCtrl) column->SetSorted(csNone);
  else column->SetSorted(column->Sorted() == csUp ? csDown : csUp);
}

void TCustomdxTreeListControl::ColumnSortedChanged(TdxTreeListColumn* column) {
  // The search keeps a column from being listed twice; one that just flips its direction keeps its
  // place in the order.
  if (std::find(FSortedColumns.begin(), FSortedColumns.end(), column) == FSortedColumns.end())
    FSortedColumns.push_back(column);
  SortNodes(-1, column->GetIndex(), column->Sorted() == csDown);
}

void TCustomdxTreeListControl::SortingChanged() {
  // What stays sorted orders the nodes again.
  if (TdxTreeListColumn* first = SortedColumns(0)) SortNodes(-1, first->GetIndex(), first->Sorted() == csDown);
}

// Empties the list but leaves each column's Sorted value alone, so RebuildSortedColumns would
// bring those columns back.
void TCustomdxTreeListControl::ClearSorting() { FSortedColumns.clear(); }

bool TCustomdxTreeListControl::IsSortedColumnDesc(Integer index) {
  TdxTreeListColumn* c = SortedColumns(index);
  return c && c->Sorted() == csDown;
}

Integer TCustomdxTreeListControl::GetSortedColumnIndex(Integer index) {
  TdxTreeListColumn* c = SortedColumns(index);
  return c ? c->GetIndex() : -1;
}

void TCustomdxTreeListControl::RebuildSortedColumns() {
  FSortedColumns.clear();
  for (TdxTreeListColumn* c : FColumns)
    if (c->Sorted() != csNone) FSortedColumns.push_back(c);
  // Columns go by their loaded sort order; the stable sort keeps list order where two values are
  // equal.
  std::stable_sort(FSortedColumns.begin(), FSortedColumns.end(),
                   [](TdxTreeListColumn* a, TdxTreeListColumn* b) { return a->FLoadedSortOrder < b->FLoadedSortOrder; });
}

// ---------------------------------------------------------------------------
// Text node hooks.

TdxTreeListNode* TCustomdxTreeListControl::CreateNode() { return new TdxTreeListTextNode(this); }

namespace {
// One of the image indexes a text node keeps.
using TImageField = Integer TdxTreeListTextNode::*;

// The kept index as the handler answers it; -1 for a node without text.
Integer AskImageIndex(TObject* tree, TdxTreeListNode* node, TImageField field, const TdxTLGetImageIndexEvent& ask) {
  TdxTreeListTextNode* t = TextNode(node);
  // The handler is asked for nodes of other classes too, starting from -1. Its answer is returned
  // but not written back into the node.
  Integer index = t ? t->*field : -1;
  ask(tree, node, index);
  return index;
}
}  // namespace

Integer TCustomdxTreeListControl::GetNodeImageIndex(TdxTreeListNode* node) {
  return AskImageIndex(this, node, &TdxTreeListTextNode::FImageIndex, OnGetImageIndex);
}

Integer TCustomdxTreeListControl::GetNodeSelectedIndex(TdxTreeListNode* node) {
  return AskImageIndex(this, node, &TdxTreeListTextNode::FSelectedIndex, OnGetSelectedIndex);
}

Integer TCustomdxTreeListControl::GetNodeStateIndex(TdxTreeListNode* node) {
  return AskImageIndex(this, node, &TdxTreeListTextNode::FStateIndex, OnGetStateIndex);
}

void TCustomdxTreeListControl::SetNodeImageIndex(TdxTreeListNode* node, Integer value) {
  SetKeptImageIndex(node, &TdxTreeListTextNode::FImageIndex, &TdxTreeListNode::ImageIndex, value);
}

void TCustomdxTreeListControl::SetNodeSelectedIndex(TdxTreeListNode* node, Integer value) {
  SetKeptImageIndex(node, &TdxTreeListTextNode::FSelectedIndex, &TdxTreeListNode::SelectedIndex, value);
}

void TCustomdxTreeListControl::SetNodeStateIndex(TdxTreeListNode* node, Integer value) {
  SetKeptImageIndex(node, &TdxTreeListTextNode::FStateIndex, &TdxTreeListNode::StateIndex, value);
}

void TCustomdxTreeListControl::SetKeptImageIndex(TdxTreeListNode* node, Integer TdxTreeListTextNode::*field,
                                                 Integer (TdxTreeListNode::*current)(), Integer value) {
  TdxTreeListTextNode* t = TextNode(node);
  // The new value is compared with what the node reports, not with the kept field. An equal value
  // or a node without text ends here without a notice.
  if (!t || value == (node->*current)()) return;
  t->*field = value;
  NodeChanged(node, false);
}

String TCustomdxTreeListControl::GetNodeString(TdxTreeListNode* node, Integer column) {
  TdxTreeListTextNode* t = TextNode(node);
  // Nodes may hold fewer strings than there are columns, as SetNodeString grows them on demand;
  // what is missing reads as empty text.
  if (!t || column < 0 || column >= static_cast<Integer>(t->FStrings.size())) return String();
  return t->FStrings[static_cast<size_t>(column)];
}

Variant TCustomdxTreeListControl::GetNodeValue(TdxTreeListNode* node, Integer column) {
  return Variant(GetNodeString(node, column));
}

void TCustomdxTreeListControl::SetNodeString(TdxTreeListNode* node, Integer column, const String& text) {
  TdxTreeListTextNode* t = TextNode(node);
  if (!t || column < 0) return;
  // Writing column 4 of a node with two strings makes room for five, and those in between stay
  // empty.
  if (static_cast<Integer>(t->FStrings.size()) <= column) t->FStrings.resize(static_cast<size_t>(column) + 1);
  t->FStrings[static_cast<size_t>(column)] = text;
}

void TCustomdxTreeListControl::SetNodeValue(TdxTreeListNode* node, Integer column, const Variant& value) {
  // SetNodeString stores without a notice, so NodeChanged is called here. Code that uses
  // SetNodeString directly must report the change itself.
  SetNodeString(node, column, VarToStr(value));
  NodeChanged(node, false);
}

// ---------------------------------------------------------------------------
// Custom drawing.

bool TCustomdxTreeListControl::IsCustomDrawCell(TdxTreeListNode* node, Integer column) {
  // Any one handler, on the control or on the column, is enough to have the cell drawn through the
  // custom path.
  if (OnCustomDrawCell.Assigned() || OnCustomDrawCellEx.Assigned()) return true;
  TdxTreeListColumn* c = Columns(column);
  return c && c->HasCustomDrawCell();
}

bool TCustomdxTreeListControl::IsCustomDrawFooter(TdxTreeListNode* node, Integer column, Integer footerIndex) {
  return (footerIndex == -1 && OnCustomDrawFooter.Assigned()) || OnCustomDrawFooterNode.Assigned();
}

bool TCustomdxTreeListControl::IsCustomDrawColumnHeader(Integer column) {
  if (OnCustomDrawColumnHeader.Assigned()) return true;
  TdxTreeListColumn* c = Columns(column);
  return c && c->OnCustomDrawColumnHeader.Assigned();
}

TBitmap* TCustomdxTreeListControl::GetHeaderGlyph(Integer column) {
  TdxTreeListColumn* c = Columns(column);
  // The glyph is asked for only after HasHeaderGlyph says there is one; otherwise the caller gets
  // null.
  return c && c->HasHeaderGlyph() ? c->HeaderGlyph() : nullptr;
}

void TCustomdxTreeListControl::DoCustomDrawBand(Integer visibleBand, TCanvas* canvas, const TRect& rect, String& text,
                                                TColor& color, TFont* font, TAlignment& alignment, bool& done) {
  OnCustomDrawBand(this, FBands->VisibleItems(visibleBand), canvas, rect, text, color, font, alignment, done);
}

void TCustomdxTreeListControl::DoCustomDrawCell(TCanvas* canvas, const TRect& rect, TdxTreeListNode* node,
                                                Integer column, bool selected, bool focused, bool newItemRow,
                                                String& text, TColor& color, TFont* font, TAlignment& alignment,
                                                bool& done) {
  TdxTreeListColumn* c = Columns(column);
  // The handlers run from the control's extended event over its plain one to the column, and done
  // stops the chain. Text, colour and alignment are passed by reference, so each sees what the one
  // before has changed.
  if (!done)
    OnCustomDrawCellEx(this, canvas, rect, node, c, selected, focused, newItemRow, text, color, font, alignment, done);
  if (!done)
    OnCustomDrawCell(this, canvas, rect, node, c, selected, focused, newItemRow, text, color, font, alignment, done);
  if (done || !c) return;
  // The column draws neither group rows nor an inactive new-item row.
  if ((newItemRow && !IsNewItemRowActive()) || (node && IsGroupNode(node))) return;
  c->DoCustomDrawCell(canvas, rect, node, selected, focused, newItemRow, text, color, font, alignment, done);
}

void TCustomdxTreeListControl::DoCustomDrawFooter(TCanvas* canvas, const TRect& rect, TdxTreeListNode* node,
                                                  Integer column, Integer footerIndex, String& text, TColor& color,
                                                  TFont* font, TAlignment& alignment, bool& done) {
  // Index -1 goes to the footer event without an index; other indexes go to the node footer event,
  // which is told which footer it draws.
  if (footerIndex == -1) OnCustomDrawFooter(this, canvas, rect, node, Columns(column), text, color, font, alignment, done);
  else
    OnCustomDrawFooterNode(this, canvas, rect, node, Columns(column), footerIndex, text, color, font, alignment, done);
}

void TCustomdxTreeListControl::DoCustomDrawColumnHeader(Integer column, TCanvas* canvas, const TRect& rect,
                                                        String& text, TColor& color, TFont* font,
                                                        TAlignment& alignment, TdxTreeListColumnSort& sorted,
                                                        bool& done) {
  TdxTreeListColumn* c = Columns(column);
  OnCustomDrawColumnHeader(this, c, canvas, rect, text, color, font, alignment, sorted, done);
  // The column's own event comes second and only if the control's did not finish the drawing. The
  // column passes itself as the sender.
  if (!done && c) c->OnCustomDrawColumnHeader(c, c, canvas, rect, text, color, font, alignment, sorted, done);
}

void TCustomdxTreeListControl::DoCustomDrawPreview(TCanvas* canvas, const TRect& rect, TdxTreeListNode* node,
                                                   bool selected, String& text, TColor& color, TColor& textColor,
                                                   TFont* font, bool& done) {
  OnCustomDrawPreview(this, canvas, rect, node, selected, text, color, textColor, font, done);
  // The second event sees text and colours as the first one left them, and is skipped once done is
  // set.
  if (!done) OnCustomDrawPreviewCell(this, canvas, rect, node, selected, text, color, textColor, font, done);
}

// ---------------------------------------------------------------------------
// The published tree list.

IMPLEMENT_CLASS(TdxTreeList, p) {
  // The shared helper publishes the common properties, while the callback adds the two option sets
  // with this class's own defaults.
  PublishTreeListProperties(p, TdxTreeListPublishedDefaults(), [&] {
    p.Prop("Options", &TCustomdxTreeList::Options, &TCustomdxTreeList::SetOptions).Default(tloDefault);
    p.Prop("OptionsEx", &TCustomdxTreeList::OptionsEx, &TCustomdxTreeList::SetOptionsEx).Default(tlxDefault);
  });
  p.Prop("OnGetEditColor", &TCustomdxTreeList::OnGetEditColor, &TCustomdxTreeList::OnGetEditColor);
}
