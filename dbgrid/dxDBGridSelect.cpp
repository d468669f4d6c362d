// Selection and sorting of the grid's rows: selected records are remembered
// by bookmark (in grid mode always) or by their rows, and rows sort by their
// stored values below the group levels.
#include "dbgrid/dxDBGrid.h"

#include <algorithm>

// ---------------------------------------------------------------------------
// Selection.

bool TCustomdxDBGrid::BookmarksInUse() const { return FUseBookmarks || IsGridMode(); }

Integer TCustomdxDBGrid::GetSelectedCount() { return FSelectedBookmarks ? FSelectedBookmarks->Count() : 0; }

TdxTreeListNode* TCustomdxDBGrid::GetSelectedItem(Integer index) {
  if (!FSelectedBookmarks || index < 0 || index >= FSelectedBookmarks->Count()) return nullptr;
  return static_cast<TdxTreeListNode*>(FSelectedBookmarks->Objects(index));
}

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
  return FSelectedBookmarks->Objects(at) == node ? at : -1;
}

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
    if (!WithRowActive(node, [&] { bookmark = FDataLink->DataSet()->GetBookmarkStr(); }) || bookmark.empty()) return;
    Integer at;
    bool found = FindSelectedBookmark(bookmark, at);
    if (found == value) return;
    if (value) FSelectedBookmarks->InsertObject(at, bookmark, nullptr);
    else FSelectedBookmarks->Delete(at);
  } else {
    Integer at = IndexOfSelectedNode(node);
    if ((at >= 0) == value) return;
    auto* row = static_cast<TdxDBGridNode*>(node);
    if (!value) {
      FSelectedBookmarks->Delete(at);
    } else if (!BookmarksInUse()) {
      AddSelectedNode(row);
    } else if (row->Bookmark.empty()) {
      FSelectedBookmarks->InsertObject(0, String(), row);
    } else {
      FindSelectedBookmark(row->Bookmark, at);
      FSelectedBookmarks->InsertObject(at, row->Bookmark, row);
    }
  }
  InvalidateRect(GetNodeRowRect(node));
  TCustomdxDBTreeListControl::SetNodeSelected(node, value);
}

bool TCustomdxDBGrid::CanNodeSelected(TdxTreeListNode* node) {
  bool allow = true;
  OnCanNodeSelected(this, node, allow);
  if (!allow) return false;
  if (IsGridMode() || IsExtMultiSelect() || GetSelectedCount() == 0) return true;
  // A group row and record rows are never selected together.
  TdxTreeListNode* anchor = SelectionAnchor();
  if (!anchor) anchor = GetSelectedItem(0);
  return !(node && IsGroupNode(node)) && !(anchor && IsGroupNode(anchor));
}

void TCustomdxDBGrid::ClearSelection() {
  if (FSelectedBookmarks && FSelectedBookmarks->Count() > 0) {
    if (!IsDestroying() && !IsClearing()) InvalidateSelection();
    FSelectedBookmarks->Clear();
  }
  TCustomdxDBTreeListControl::ClearSelection();
}

void TCustomdxDBGrid::SyncSelectionToFocus() {
  TdxTreeListNode* node = FocusedNode();
  if (!node || !IsMultiSelect() || (GetSelectedCount() == 1 && IsNodeSelected(node))) return;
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

// ---------------------------------------------------------------------------
// Sorting.

TdxDBTreeListColumn* TCustomdxDBGrid::SortColumn() {
  if (IsMultiSort()) {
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
  if (node->Count() > 0 && c && c->GroupIndex() == node->Level()) {
    if (c->SortBySummary()) return Variant(static_cast<double>(row->Summary().Value));
    return row->GroupValue;
  }
  if (row->HasCellValue(column)) return row->CellValue(column);
  String text = GetNodeString(node, column);
  return Variant(IsCaseInsensitive() ? AnsiUpperCase(text) : text);
}

Integer TCustomdxDBGrid::CompareNodesTieBreak(TdxTreeListNode* node1, TdxTreeListNode* node2) {
  const Variant& a = static_cast<TdxDBGridNode*>(node1)->KeyValue;
  const Variant& b = static_cast<TdxDBGridNode*>(node2)->KeyValue;
  if (a.IsEmpty() || b.IsEmpty()) return 0;
  try {
    return dxCompareVariants(a, b);
  } catch (const Exception&) {
    return 0;
  }
}

void TCustomdxDBGrid::ClearSorting() {
  FSortedColumns.clear();
  for (Integer i = 0; i < ColumnCount(); i++)
    if (auto* c = DBColumns(i); c && c->GroupIndex() == -1 && c->Sorted() != csNone) {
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
  Updating([&] { SortNodes(GroupColumnCount(), column->GetIndex(), column->Sorted() == csDown); });
}

void TCustomdxDBGrid::ColumnSortedChanged(TdxTreeListColumn* column) {
  if (FLoading) return;
  auto* c = dynamic_cast<TdxDBTreeListColumn*>(column);
  if (c && c->GroupIndex() == -1)
    for (TdxDBTreeListColumn* grouped : FGroupColumns)
      if (AnsiCompareText(grouped->FieldName(), c->FieldName()) == 0) return;
  if (std::find(FSortedColumns.begin(), FSortedColumns.end(), column) == FSortedColumns.end())
    FSortedColumns.push_back(column);
  if (!IsAutoSort() || IsSortingLocked() || !c) return;
  if (c->GroupIndex() != -1) SortNodes(c->GroupIndex(), c->GetIndex(), c->Sorted() == csDown);
  else SortNodes(GroupColumnCount(), c->GetIndex(), c->Sorted() == csDown);
}
