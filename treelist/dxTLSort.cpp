// Sorting of the tree's child lists by one or several columns.
#include "treelist/dxTL.h"

#include "platform/Forms.h"

#include <memory>

namespace {

// One node's sort value for one column; further sorted columns follow in Next.
struct TSortKey {
  TdxTreeListNode* Node = nullptr;
  Variant Value;
  // A text value, taken out once so that comparing copies nothing.
  bool IsText = false;
  String Text;
  bool Descending = false;
  TSortKey* Next = nullptr;
};

Integer CompareValues(const Variant& a, const Variant& b) {
  switch (VarCompareValue(a, b)) {
    case vrEqual: return 0;
    case vrLessThan: return -1;
    case vrGreaterThan: return 1;
    default:
      // Values that do not compare (Null beside a string) order by their kind.
      return a.VType() < b.VType() ? -1 : (a.VType() > b.VType() ? 1 : 0);
  }
}

// Merge sort by a three-way comparator. It only ever looks at positions of
// the two runs it merges, so a comparator that is not a consistent order
// can shuffle the result but never lose, repeat or overrun a node.
template <class Compare>
void MergeSort(std::vector<TSortKey*>& items, Compare compare) {
  size_t n = items.size();
  std::vector<TSortKey*> buffer(n);
  for (size_t width = 1; width < n; width *= 2) {
    for (size_t left = 0; left < n; left += 2 * width) {
      size_t mid = std::min(left + width, n), right = std::min(left + 2 * width, n);
      size_t i = left, j = mid, k = left;
      while (i < mid && j < right) buffer[k++] = compare(items[j], items[i]) < 0 ? items[j++] : items[i++];
      while (i < mid) buffer[k++] = items[i++];
      while (j < right) buffer[k++] = items[j++];
    }
    items.swap(buffer);
  }
}

}  // namespace

void TCustomdxTreeList::SortNodes(Integer level, Integer column, bool descending) {
  TCursor savedCursor = Screen ? Screen->Cursor() : crDefault;
  bool hourGlass = IsShowHourGlass() && Screen;
  if (hourGlass) Screen->SetCursor(crHourGlass);

  bool multi = GetMultiSort(column) && GetSortedColumnCount() > 1;
  Integer primary = column;
  bool primaryDescending = descending;
  if (multi) {
    primary = GetSortedColumnIndex(0);
    primaryDescending = IsSortedColumnDesc(0);
  }
  Integer chain = multi ? GetSortedColumnCount() : 1;
  bool ansi = IsAnsiSort();

  auto compare = [&](TSortKey* a, TSortKey* b) -> Integer {
    if (OnCompare.Assigned()) {
      Integer result = 0;
      OnCompare(this, a->Node, b->Node, result);
      return primaryDescending ? -result : result;
    }
    for (TSortKey *x = a, *y = b; x && y; x = x->Next, y = y->Next) {
      Integer c;
      if (ansi && x->IsText && y->IsText) {
        c = AnsiCompareStr(x->Text, y->Text);
        // The locale's equality ends the comparison at this level.
        if (c == 0) return 0;
      } else if (x->IsText && y->IsText) {
        c = CompareStr(x->Text, y->Text);
      } else {
        c = CompareValues(x->Value, y->Value);
      }
      if (c != 0) {
        c = c < 0 ? -1 : 1;
        return x->Descending ? -c : c;
      }
    }
    return CompareNodesTieBreak(a->Node, b->Node);
  };

  auto sortList = [&](std::vector<TdxTreeListNode*>& list) {
    if (list.size() < 2) return;
    std::vector<TSortKey> keys(list.size() * static_cast<size_t>(chain));
    std::vector<TSortKey*> items(list.size());
    for (size_t i = 0; i < list.size(); i++) {
      TSortKey* key = &keys[i * static_cast<size_t>(chain)];
      for (Integer k = 0; k < chain; k++) {
        TSortKey& entry = key[k];
        entry.Node = list[i];
        Integer c = k == 0 ? primary : GetSortedColumnIndex(k);
        entry.Value = GetNodeSortValue(list[i], c);
        entry.IsText = entry.Value.VType() == varString;
        if (entry.IsText) entry.Text = entry.Value.AsString();
        entry.Descending = k == 0 ? primaryDescending : IsSortedColumnDesc(k);
        entry.Next = k + 1 < chain ? &key[k + 1] : nullptr;
      }
      items[i] = key;
    }
    MergeSort(items, compare);
    for (size_t i = 0; i < list.size(); i++) list[i] = items[i]->Node;
  };

  std::function<void(std::vector<TdxTreeListNode*>&, Integer)> walk = [&](std::vector<TdxTreeListNode*>& list,
                                                                          Integer depth) {
    if (level == -1 || depth == level) sortList(list);
    if (level != -1 && depth >= level) return;
    for (TdxTreeListNode* node : list) walk(node->FChildren, depth + 1);
  };

  try {
    walk(FRoots, 0);
  } catch (...) {
    if (hourGlass) Screen->SetCursor(savedCursor);
    throw;
  }
  if (hourGlass) Screen->SetCursor(savedCursor);
  // The display order changed.
  ClearNodeIndexCache();
  if (!IsUpdateLocked() && !IsDestroying() && !IsLoading()) {
    UpdateNodeIndexCache();
    Invalidate();
  }
}
