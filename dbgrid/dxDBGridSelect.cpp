// Selection and sorting of the grid's rows: selected records are remembered
// by bookmark (in grid mode always) or by their rows, and rows sort by their
// stored values below the group levels.
#include "dbgrid/dxDBGrid.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// ---------------------------------------------------------------------------
// Selection.

bool TCustomdxDBGrid::BookmarksInUse() const { return FUseBookmarks || IsGridMode(); }

Integer TCustomdxDBGrid::GetSelectedCount() { return FSelectedBookmarks ? FSelectedBookmarks->Count() : 0; }

// In grid mode the entries carry a bookmark and no row, so even a valid index gives null there.
TdxTreeListNode* TCustomdxDBGrid::GetSelectedItem(Integer index) {
  if (!FSelectedBookmarks || index < 0 || index >= FSelectedBookmarks->Count()) return nullptr;
  return static_cast<TdxTreeListNode*>(FSelectedBookmarks->Objects(index));
}

// The search must match the way SetNodeSelected filed the row: by address in key mode, by bookmark
// otherwise, and by a plain scan for a row without a bookmark. The list must exist.
Integer TCustomdxDBGrid::IndexOfSelectedNode(TdxTreeListNode* node) {
  if (!node) return -1;
  if (!BookmarksInUse()) {
    // Key mode keeps its rows in address order.
    Integer low = 0, high = FSelectedBookmarks->Count() - 1;
    while (low <= high) {
      Integer mid = (low + high) / 2;
      Integer c = ComparePointers(FSelectedBookmarks->Objects(mid), node);
      if (c == 0) return mid;
      if (c < 0) low = mid + 1;
      else high = mid - 1;
    }
    return -1;
  }
  auto* row = static_cast<TdxDBGridNode*>(node);
  if (row->Bookmark.empty()) return FSelectedBookmarks->IndexOfObject(node);
  Integer at;
  if (!FindSelectedBookmark(row->Bookmark, at)) return -1;
  // An equal bookmark is not enough: the entry must hold this very row, or the row counts as not
  // selected.
  return FSelectedBookmarks->Objects(at) == node ? at : -1;
}

// Finds the first entry whose address is not below the node's and inserts there, which keeps the
// order IndexOfSelectedNode searches by. With 10, 30, 40 in the list, 20 goes to index 1. The
// caller has already made sure that the row is not in the list.
void TCustomdxDBGrid::AddSelectedNode(TdxDBGridNode* node) {
  Integer low = 0, high = FSelectedBookmarks->Count() - 1;
  while (low <= high) {
    Integer mid = (low + high) / 2;
    if (ComparePointers(FSelectedBookmarks->Objects(mid), node) < 0) low = mid + 1;
    else high = mid - 1;
  }
  FSelectedBookmarks->InsertObject(low, String(), node);
}

bool TCustomdxDBGrid::IsNodeSelected(TdxTreeListNode* node) {
  if (!node || GetSelectedCount() == 0) return false;
  if (IsGridMode()) {
    bool found = false;
    // Selection in grid mode belongs to records, so the row's record is made active just to read
    // its bookmark. If the callback does not run, found stays false.
    WithRowActive(node, [&] {
      Integer at;
      found = FindSelectedBookmark(FDataLink->DataSet()->GetBookmarkStr(), at);
    });
    return found;
  }
  return IndexOfSelectedNode(node) >= 0;
}

void TCustomdxDBGrid::SetNodeSelected(TdxTreeListNode* node, bool value) {
  if (!node || !IsMultiSelect() || !FDataLink->Active()) return;
  if (value && !CanNodeSelected(node)) return;
  if (IsGridMode()) {
    String bookmark;
    // Without a bookmark the record could not be found again, so the selection is left as it is.
    if (!WithRowActive(node, [&] { bookmark = FDataLink->DataSet()->GetBookmarkStr(); }) || bookmark.empty()) return;
    Integer at;
    bool found = FindSelectedBookmark(bookmark, at);
    if (found == value) return;
    // When the bookmark is missing, the search leaves in at the place where it belongs, so the
    // insertion keeps the list in order.
    if (value) FSelectedBookmarks->InsertObject(at, bookmark, nullptr);
    else FSelectedBookmarks->Delete(at);
  } else {
    Integer at = IndexOfSelectedNode(node);
    // A row already in the wanted state ends here, without repainting or the inherited call.
    if ((at >= 0) == value) return;
    auto* row = static_cast<TdxDBGridNode*>(node);
    if (!value) {
      FSelectedBookmarks->Delete(at);
    } else if (!BookmarksInUse()) {
      AddSelectedNode(row);
    } else if (row->Bookmark.empty()) {
      // There is no bookmark to order by, so the row goes to the front with an empty string and is
      // found again by its object.
      FSelectedBookmarks->InsertObject(0, String(), row);
    } else {
      // Called only for the insertion place in at; IndexOfSelectedNode has already shown that this
      // row is not in the list.
      FindSelectedBookmark(row->Bookmark, at);
      FSelectedBookmarks->InsertObject(at, row->Bookmark, row);
    }
  }
  InvalidateRect(GetNodeRowRect(node));
  TCustomdxDBTreeListControl::SetNodeSelected(node, value);
}

// The handler's refusal is final. Otherwise grid mode, extended selection and the first selected
// row pass without a look at the row's kind.
bool TCustomdxDBGrid::CanNodeSelected(TdxTreeListNode* node) {
  bool allow = true;
  OnCanNodeSelected(this, node, allow);
  if (!allow) return false;
  if (IsGridMode() || IsExtMultiSelect() || GetSelectedCount() == 0) return true;
  // A group row and record rows are never selected together.
  TdxTreeListNode* anchor = SelectionAnchor();
  // Without an anchor the first selected row stands for the kind of the whole selection. The test
  // below also refuses a second group row.
  if (!anchor) anchor = GetSelectedItem(0);
  return !(node && IsGroupNode(node)) && !(anchor && IsGroupNode(anchor));
}

void TCustomdxDBGrid::ClearSelection() {
  if (FSelectedBookmarks && FSelectedBookmarks->Count() > 0) {
    // Must come before the list is emptied, since InvalidateSelection finds the rows to repaint by
    // asking which are selected.
    if (!IsDestroying() && !IsClearing()) InvalidateSelection();
    FSelectedBookmarks->Clear();
  }
  TCustomdxDBTreeListControl::ClearSelection();
}

void TCustomdxDBGrid::SyncSelectionToFocus() {
  TdxTreeListNode* node = FocusedNode();
  if (!node || !IsMultiSelect() || (GetSelectedCount() == 1 && IsNodeSelected(node))) return;
  // The update lock joins the clearing and the new selection into one change. It has to be
  // released on an exception too, or later changes would stay held back.
  BeginSelectionUpdate();
  try {
    ClearSelection();
    SetNodeSelected(node, true);
  } catch (...) {
    EndSelectionUpdate();
    throw;
  }
  EndSelectionUpdate();
}

void TCustomdxDBGrid::InvalidateSelection() {
  if (!IsGridMode()) {
    TCustomdxDBTreeListControl::InvalidateSelection();
    return;
  }
  if (!HandleAllocated()) return;
  // With nothing selected, the focused row is the one repainted.
  if (GetSelectedCount() == 0) {
    InvalidateRect(GetNodeRowRect(FocusedNode()));
    return;
  }
  for (Integer i = 0; i < Count(); i++)
    if (IsNodeSelected(Items(i))) InvalidateRect(GetNodeRowRect(Items(i)));
}

void TCustomdxDBGrid::SetSelectionAnchor(TdxTreeListNode* node) {
  TCustomdxDBTreeListControl::SetSelectionAnchor(node);
  // Cleared before the checks, so a null node or a closed dataset leaves no anchor from earlier.
  FAnchorBookmark.clear();
  if (!node || !FDataLink->Active()) return;
  // In grid mode the bookmark comes from the dataset while the row's record is active; elsewhere
  // the row carries its own.
  if (IsGridMode()) WithRowActive(node, [&] { FAnchorBookmark = FDataLink->DataSet()->GetBookmarkStr(); });
  else FAnchorBookmark = static_cast<TdxDBGridNode*>(node)->Bookmark;
}

// In grid mode the node is not looked at: the dataset's current record is compared with the
// anchor, so the caller must have moved the dataset to the wanted record first. Without an anchor
// the result is 0.
Integer TCustomdxDBGrid::CompareWithAnchor(TdxTreeListNode* node) {
  if (!IsGridMode() || !FDataLink->Active()) return TCustomdxDBTreeListControl::CompareWithAnchor(node);
  TDataSet* ds = FDataLink->DataSet();
  if (FAnchorBookmark.empty()) return 0;
  return ds->CompareBookmarks(ds->GetBookmarkStr(), FAnchorBookmark);
}

void TCustomdxDBGrid::SelectNodes(TdxTreeListNode* node1, TdxTreeListNode* node2) {
  if (!IsGridMode() || !FDataLink->Active()) {
    TCustomdxDBTreeListControl::SelectNodes(node1, node2);
    return;
  }
  // The rows are the buffer's: the range lies between the anchor's record and node2's.
  if (FAnchorBookmark.empty() && node1) SetSelectionAnchor(node1);
  if (!node2) return;
  TDataSet* ds = FDataLink->DataSet();
  // Rows of the buffer lie a known number of records from the current one.
  const Integer distance = node2->Index() - (FocusedNode() ? FocusedNode()->Index() : node2->Index());
  if (distance != 0) {
    ds->DisableControls();
    try {
      // MoveBy may stop short at either end of the data, so the way back uses the count it
      // returned and not the distance asked for.
      const Integer moved = ds->MoveBy(distance);
      SelectToCurrentRecord();
      ds->MoveBy(-moved);
    } catch (...) {
      ds->EnableControls();
      throw;
    }
    ds->EnableControls();
    return;
  }
  SelectToCurrentRecord();
}

// Selects the records from the current one to the anchor, both included, and leaves the dataset
// where it was. Records selected earlier outside that range stay selected.
void TCustomdxDBGrid::SelectToCurrentRecord() {
  TDataSet* ds = FDataLink->Active() ? FDataLink->DataSet() : nullptr;
  if (!ds || !IsMultiSelect()) return;
  const String target = ds->GetBookmarkStr();
  if (target.empty()) return;
  // With no usable anchor the current record becomes the anchor, and the walk ends after selecting
  // that one record.
  if (FAnchorBookmark.empty() || !ds->BookmarkValid(FAnchorBookmark)) FAnchorBookmark = target;
  // Walked from the current record to the anchor and back by steps, so that
  // the rows on screen stay where they are (a jump to a bookmark centres them).
  const Integer step = ds->CompareBookmarks(FAnchorBookmark, target) > 0 ? 1 : -1;
  Integer moved = 0;
  ds->DisableControls();
  try {
    for (;;) {
      const String bookmark = ds->GetBookmarkStr();
      Integer at;
      if (!FindSelectedBookmark(bookmark, at)) FSelectedBookmarks->InsertObject(at, bookmark, nullptr);
      // Stops at the anchor, or at the end of the data if the anchor is never met. Only steps that
      // succeeded are counted: an anchor three records ahead gives moved = 3 and a return by -3.
      if (ds->CompareBookmarks(bookmark, FAnchorBookmark) == 0 || ds->MoveBy(step) == 0) break;
      moved++;
    }
    ds->MoveBy(-step * moved);
  } catch (...) {
    ds->EnableControls();
    throw;
  }
  ds->EnableControls();
  InvalidateSelection();
  DoSelectedCountChange();
}

void TCustomdxDBGrid::ExtendSelection(Integer rows, bool toEnd, bool forward) {
  TDataSet* ds = FDataLink->Active() ? FDataLink->DataSet() : nullptr;
  if (!ds) return;
  if (FAnchorBookmark.empty()) FAnchorBookmark = ds->GetBookmarkStr();
  // The anchor is kept aside so that it survives whatever ClearSelection does to it. The new range
  // must start from the same record as the last one.
  const String anchor = FAnchorBookmark;
  ClearSelection();
  FAnchorBookmark = anchor;
  if (toEnd) {
    if (forward) ds->Last();
    else ds->First();
  } else {
    ds->MoveBy(forward ? rows : -rows);
  }
  // The dataset now stands on the new end of the range, and it stays there after the selection.
  SelectToCurrentRecord();
}

void TCustomdxDBGrid::DoSelectedCountChange() {
  TCustomdxDBTreeListControl::DoSelectedCountChange();
  // The check for a changed node is put off while the grid is being destroyed or updates or the
  // selection are locked, and skipped when nobody listens.
  if (IsDestroying() || IsUpdateLocked() || FSelectionLock > 0 || !OnChangeNodeEx.Assigned()) return;
  CheckChangeNodeEx();
}

// Builds the line from the dataset's current record, not from a row, which is why the handler and
// the display conversion get a null node. The caller must place the dataset first.
String TCustomdxDBGrid::CurrentRecordText() {
  String line;
  for (Integer i = 0; i < GetVisibleColumnCount(); i++) {
    TdxDBTreeListColumn* c = DBColumns(GetAbsoluteColumnIndex(i));
    String text;
    if (c) {
      text = c->GetFieldText();
      c->OnGetText(c, nullptr, text);
      text = c->GetDisplayText(c->GetCellDisplayText(nullptr, text));
    }
    // The tab is added even when there is no column, so the cells that follow keep their places.
    // The last cell ends with a tab too.
    line += text + "\t";
  }
  return line;
}

// The callback may move the dataset freely. Afterwards the former record is made current again at
// its former place in the buffer, provided its bookmark is still valid. The data link must be
// active.
void TCustomdxDBGrid::WalkDataSet(const std::function<void(TDataSet*)>& walk) {
  TDataSet* ds = FDataLink->DataSet();
  const String current = ds->GetBookmarkStr();
  const Integer place = ds->ActiveRecord();
  ds->DisableControls();
  try {
    walk(ds);
    if (!current.empty() && ds->BookmarkValid(current)) PutRecordBackInPlace(ds, current, place);
  } catch (...) {
    ds->EnableControls();
    throw;
  }
  ds->EnableControls();
}

void TCustomdxDBGrid::CopyAllToStrings(TStrings* strings) {
  if (!IsGridMode() || !FDataLink->Active()) {
    TCustomdxDBTreeListControl::CopyAllToStrings(strings);
    return;
  }
  strings->Add(GetHeaderText());
  WalkDataSet([&](TDataSet* ds) {
    // Goes through the dataset because in grid mode the rows cover only the buffered records.
    for (ds->First(); !ds->Eof(); ds->Next()) strings->Add(CurrentRecordText());
  });
}

void TCustomdxDBGrid::CopySelectedToStrings(TStrings* strings) {
  if (!IsGridMode() || !FDataLink->Active() || GetSelectedCount() == 0) {
    TCustomdxDBTreeListControl::CopySelectedToStrings(strings);
    return;
  }
  strings->Add(GetHeaderText());
  WalkDataSet([&](TDataSet* ds) {
    for (Integer i = 0; i < GetSelectedCount(); i++) {
      const String bookmark = FSelectedBookmarks->Strings(i);
      // A selected record may have been deleted since; it is passed over and the rest are still
      // copied.
      if (!ds->BookmarkValid(bookmark)) continue;
      ds->GotoBookmark(bookmark);
      strings->Add(CurrentRecordText());
    }
  });
}

bool TCustomdxDBGrid::FindNodeByText(Integer column, const String& text, TdxTreeListNode*& node, Integer mode) {
  // The rows can be searched when every record has one: outside grid mode, with partial loading
  // either off or finished at both ends.
  if (!IsGridMode() && !(IsPartialLoadMode() && !(FBOFLoaded && FEOFLoaded)))
    return TCustomdxDBTreeListControl::FindNodeByText(column, text, node, mode);
  // Not every record has a row: the dataset is searched.
  TDataSet* ds = FDataLink->Active() ? FDataLink->DataSet() : nullptr;
  TdxDBTreeListColumn* c = DBColumns(column);
  TField* field = c ? c->Field() : nullptr;
  if (!ds || ds->IsEmpty() || text.empty() || !field) return false;
  // Compares only the beginning of the field's text and ignores case, so "ber" finds "Berlin".
  auto matches = [&] { return AnsiCompareText(field->AsString().substr(0, text.size()), text) == 0; };
  // Mode 0 accepts the current record itself; the other modes start with its neighbour, so
  // repeating the search moves on to the next match.
  if (mode == 0 && matches()) {
    node = FocusedNode();
    return true;
  }
  const bool backward = mode == 1;
  // Steps wrap round at either end, so the search covers the whole dataset wherever it starts.
  auto step = [&] {
    if (backward) {
      ds->Prior();
      if (ds->Bof()) ds->Last();
    } else {
      ds->Next();
      if (ds->Eof()) ds->First();
    }
  };
  const String start = ds->GetBookmarkStr();
  bool found = false;
  ds->DisableControls();
  try {
    step();
    // Coming back to the start means that every other record has been tried. The start record is
    // not tested again here.
    while (ds->CompareBookmarks(ds->GetBookmarkStr(), start) != 0) {
      if (matches()) {
        found = true;
        break;
      }
      step();
    }
    if (!found) ds->GotoBookmark(start);
  } catch (...) {
    ds->EnableControls();
    throw;
  }
  ds->EnableControls();
  // Read only now, because the grid hears of the dataset's new record once its controls are
  // enabled again.
  if (found) node = FocusedNode();
  return found;
}

// ---------------------------------------------------------------------------
// Sorting.

TdxDBTreeListColumn* TCustomdxDBGrid::SortColumn() {
  if (IsMultiSort()) {
    // With several sort columns the first in the list leads. If the list is empty, the first
    // ungrouped column with a sort mark is taken and also put into the list.
    if (SortedColumnCount() > 0) return dynamic_cast<TdxDBTreeListColumn*>(SortedColumns(0));
    for (Integer i = 0; i < ColumnCount(); i++)
      if (auto* c = DBColumns(i); c && c->GroupIndex() == -1 && c->Sorted() != csNone) {
        FSortedColumns.push_back(c);
        return c;
      }
    return nullptr;
  }
  for (Integer i = 0; i < ColumnCount(); i++)
    if (auto* c = DBColumns(i); c && c->GroupIndex() == -1 && c->Sorted() != csNone) return c;
  return nullptr;
}

Variant TCustomdxDBGrid::GetNodeSortValue(TdxTreeListNode* node, Integer column) {
  auto* row = static_cast<TdxDBGridNode*>(node);
  TdxDBTreeListColumn* c = DBColumns(column);
  // Applies only to a group row on this column's own level, which is ordered by its summary or by
  // its group value. Other rows are ordered by their cell.
  if (node->Count() > 0 && c && c->GroupIndex() == node->Level()) {
    if (c->SortBySummary()) return Variant(static_cast<double>(row->Summary().Value));
    return row->GroupValue;
  }
  // A stored value keeps its type, so 9 sorts before 10; as text "10" would come first.
  if (row->HasCellValue(column)) return row->CellValue(column);
  String text = GetNodeString(node, column);
  return Variant(IsCaseInsensitive() ? AnsiUpperCase(text) : text);
}

void TCustomdxDBGrid::GetNodeSortValues(TdxTreeListNode* const* nodes, size_t count, Integer column,
                                        TdxSortValue* values) {
  // What GetNodeSortValue reads of a record's row: its stored value, else its
  // text when nothing rewrites it. Group rows and grid mode ask GetNodeSortValue.
  if (IsGridMode()) return;
  TdxDBTreeListColumn* c = DBColumns(column);
  // A row's text may be read directly only if neither upper-casing nor an OnGetText handler would
  // change it.
  const bool text = !IsCaseInsensitive() && !(c && c->OnGetText.Assigned());
  // The rows of a sorted list lie all over memory: rows a few places ahead are
  // asked for, then their cells, so that the reads wait on many at once.
  // A column of stored values needs only their cells.
  constexpr size_t Ahead = 8;
  // The first row is taken as typical for the column. This steers only the prefetching, so a wrong
  // guess costs time but does not change the values.
  const bool texts = text && count > 0 && !static_cast<TdxDBGridNode*>(nodes[0])->HasCellValue(column);
  for (size_t i = 0; i < count; i++) {
    // At i = 0 this asks for row 16, and at i = 8 for that row's cell, by which time the row
    // itself should have arrived. The bounds checks keep both reads inside the array.
    if (i + 2 * Ahead < count) static_cast<TdxDBGridNode*>(nodes[i + 2 * Ahead])->Prefetch();
    if (i + Ahead < count) static_cast<TdxDBGridNode*>(nodes[i + Ahead])->PrefetchCell(column, texts);
    // A row with children is skipped and its entry in values stays as it was.
    if (nodes[i]->Count() == 0) static_cast<TdxDBGridNode*>(nodes[i])->ReadSortValue(column, text, values[i]);
  }
}

Integer TCustomdxDBGrid::CompareNodesTieBreak(TdxTreeListNode* node1, TdxTreeListNode* node2) {
  const Variant& a = static_cast<TdxDBGridNode*>(node1)->KeyValue;
  const Variant& b = static_cast<TdxDBGridNode*>(node2)->KeyValue;
  if (a.IsEmpty() || b.IsEmpty()) return 0;
  // Keys that cannot be compared count as equal, so one odd pair does not break off the sort.
  try {
    return dxCompareVariants(a, b);
  } catch (const Exception&) {
    return 0;
  }
}

// dxCompareVariants' order of record keys: no key (Empty) ties with all, Null
// comes first, numbers of one kind compare as numbers; integers, Currency and
// reals are kinds apart, since across kinds numbers compare as doubles.
void TCustomdxDBGrid::GetNodeTieKeys(TdxTreeListNode* const* nodes, size_t count, std::uint64_t* keys, Byte* kinds) {
  constexpr std::uint64_t Top = std::uint64_t(1) << 63;
  for (size_t i = 0; i < count; i++) {
    const Variant& value = static_cast<TdxDBGridNode*>(nodes[i])->KeyValue;
    const TVarType type = value.VType();
    std::uint64_t& key = keys[i];
    Byte& kind = kinds[i];
    // These defaults stay for types that no branch below takes, such as strings and booleans, and
    // for NaN.
    key = 0;
    kind = tieNoKey;
    if (type == varEmpty) {
      kind = tieWithAll;
    } else if (type == varNull) {
      kind = tieBeforeAll;
    } else if (type == varCurrency) {
      // Flipping the top bit makes unsigned comparison follow signed order: -1 becomes 7FFF...FF,
      // 0 becomes 8000...00 and 1 becomes 8000...01.
      key = static_cast<std::uint64_t>(value.AsCurrency().Scaled) ^ Top;
      kind = tieNumbers + 1;
    } else if (type == varDate || VarIsFloat(value)) {
      double number = value.AsDouble();
      if (std::isnan(number)) continue;
      // -0 and 0 are equal.
      if (number == 0) number = 0;
      std::memcpy(&key, &number, sizeof key);
      // Negative reals have all bits flipped, because a larger magnitude means a smaller number;
      // the others get the top bit set. The leading digits of -2, -1 and 1 become 3FFF, 400F and
      // BFF0, which is the right order.
      key = (key & Top) ? ~key : key | Top;
      kind = tieNumbers + 2;
    } else if (type != varBoolean && VarIsOrdinal(value)) {
      key = static_cast<std::uint64_t>(value.AsInt64()) ^ Top;
      kind = tieNumbers;
    }
  }
}

void TCustomdxDBGrid::ClearSorting() {
  FSortedColumns.clear();
  for (Integer i = 0; i < ColumnCount(); i++)
    if (auto* c = DBColumns(i); c && c->GroupIndex() == -1 && c->Sorted() != csNone) {
      // The lock keeps ColumnSortedChanged from sorting the rows again for a column that is only
      // losing its mark.
      BeginSorting();
      try {
        c->SetSorted(csNone);
      } catch (...) {
        FSortingLock--;
        throw;
      }
      FSortingLock--;
    }
}

void TCustomdxDBGrid::SortingChanged() {
  if (IsGridMode()) return;
  TdxDBTreeListColumn* column = SortColumn();
  if (!column || column->Sorted() == csNone) return;
  // Records lie one level below the last group: with two grouped columns the groups are on levels
  // 0 and 1 and the records on level 2.
  Updating([&] { SortNodes(GroupColumnCount(), column->GetIndex(), column->Sorted() == csDown); });
}

void TCustomdxDBGrid::ColumnSortedChanged(TdxTreeListColumn* column) {
  if (FLoading) return;
  auto* c = dynamic_cast<TdxDBTreeListColumn*>(column);
  // An ungrouped column on the same field as a grouped one is neither listed nor sorted by. Field
  // names are compared without regard to case.
  if (c && c->GroupIndex() == -1)
    for (TdxDBTreeListColumn* grouped : FGroupColumns)
      if (AnsiCompareText(grouped->FieldName(), c->FieldName()) == 0) return;
  // Listed once, in the order of the first change. This comes before the checks below, so the
  // column is noted even while sorting is locked or automatic sorting is off.
  if (std::find(FSortedColumns.begin(), FSortedColumns.end(), column) == FSortedColumns.end())
    FSortedColumns.push_back(column);
  if (!IsAutoSort() || IsSortingLocked() || !c) return;
  // A grouped column reorders the group rows on its own level; any other reorders the records
  // inside the groups.
  if (c->GroupIndex() != -1) SortNodes(c->GroupIndex(), c->GetIndex(), c->Sorted() == csDown);
  else SortNodes(GroupColumnCount(), c->GetIndex(), c->Sorted() == csDown);
}

bool TCustomdxDBGrid::GetMultiSort(Integer column) {
  TdxDBTreeListColumn* c = DBColumns(column);
  return c && c->GroupIndex() == -1 && TCustomdxDBTreeListControl::GetMultiSort(column);
}

bool TCustomdxDBGrid::DoColumnSorting(TdxDBTreeListColumn* column) {
  bool allow = true;
  OnColumnSorting(this, column, allow);
  return allow;
}

void TCustomdxDBGrid::DoColumnClick(TdxTreeListColumn* column) {
  auto* c = dynamic_cast<TdxDBTreeListColumn*>(column);
  if (!c || !CanColumnClick(c)) return;
  if (!IsAutoSort() || !DoColumnSorting(c)) return;
  // Read before ClearSorting resets it. Otherwise each click would find no sort and the column
  // could never turn to descending.
  const TdxTreeListColumnSort old = c->Sorted();
  // A click sorts by that column alone unless it adds to a sort of several columns.
  if (c->GroupIndex() == -1 && !SortAdding() && !IsSortingLocked()) ClearSorting();
  // With the Ctrl flag the column loses its sort. Otherwise an ascending column turns descending,
  // and an unsorted or descending one turns ascending.
  if (SortCtrl()) c->SetSorted(csNone);
  else c->SetSorted(old == csUp ? csDown : csUp);
}

// ---------------------------------------------------------------------------
// Drawing and layout hooks.

bool TCustomdxDBGrid::IsCustomDrawCell(TdxTreeListNode* node, Integer column) {
  return TCustomdxDBTreeListControl::IsCustomDrawCell(node, column) || OnCustomDraw.Assigned();
}

void TCustomdxDBGrid::DoCustomDrawCell(TCanvas* canvas, const TRect& rect, TdxTreeListNode* node, Integer column,
                                       bool selected, bool focused, bool newItemRow, String& text, TColor& color,
                                       TFont* font, TAlignment& alignment, bool& done) {
  TdxDBTreeListColumn* c = DBColumns(column);
  // A group row's cell is its grouped column's.
  if (node && IsGroupNode(node) && node->Level() < GroupColumnCount()) c = GroupColumns(node->Level());
  // The handler goes first, and the inherited drawing runs only if it leaves done false.
  OnCustomDraw(this, canvas, rect, node, c, text, font, color, selected, focused, done);
  if (!done)
    TCustomdxDBTreeListControl::DoCustomDrawCell(canvas, rect, node, column, selected, focused, newItemRow, text,
                                                 color, font, alignment, done);
}

TColor TCustomdxDBGrid::GetGridLineColor() {
  // The colour is chosen here only when nothing is grouped and no line colour has been set.
  if (GroupColumnCount() > 0 || GridLineColor() != clNone) return TCustomdxDBTreeListControl::GetGridLineColor();
  // Lines must show against the rows: the face colour unless the rows have it.
  return ColorToRGB(Color()) == ColorToRGB(clBtnFace) ? clBtnShadow : clBtnFace;
}

void TCustomdxDBGrid::HideColumnHeader(Integer column) {
  TCustomdxDBTreeListControl::HideColumnHeader(column);
  // Raised after the inherited call, so a handler runs when that work is already done;
  // ShowColumnHeader keeps the same order.
  OnHideColumn(this, Columns(column));
}

void TCustomdxDBGrid::ShowColumnHeader(Integer visibleBand, Integer row, Integer column, Integer col) {
  TCustomdxDBTreeListControl::ShowColumnHeader(visibleBand, row, column, col);
  OnShowColumn(this, Columns(column));
}
