// Sorting of the tree's child lists by one or several columns.
#include "treelist/dxTL.h"

#include "platform/Forms.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {

// A sort value taken out of its Variant once: comparing two of them reads them
// in place and copies nothing.
enum class TKeyKind : Byte { Null, Integer, Currency, Real, Boolean, Text, Other };

struct TSortKey {
  TdxTreeListNode* Node = nullptr;
  // The next sorted column's key of the same node.
  TSortKey* Next = nullptr;
  // Integer, Boolean: the value; Currency: the scaled value; Real: in Real.
  union {
    Int64 Int = 0;
    double Real;
  };
  TKeyKind Kind = TKeyKind::Null;
  // The Variant's type, which orders values that do not compare (NaN).
  TVarType Type = varNull;
  bool Descending = false;
  // Text and Other: the value kept in the sort's side list.
  Integer Slot = -1;
};

// A node in the list being sorted, with its first key's value in an unsigned
// number whose order is the value's, when the value has one (Fast > 0).
struct TSortItem {
  std::uint64_t Primary = 0;
  TSortKey* Key = nullptr;
  Byte Fast = 0;
};

// The keys and the values they do not hold themselves.
struct TSortKeys {
  std::vector<TSortKey> Keys;
  std::vector<String> Texts;
  std::vector<Variant> Others;

  void Take(TSortKey& key, const Variant& v) {
    key.Type = v.VType();
    if (v.IsNull()) {
      key.Kind = TKeyKind::Null;
    } else if (key.Type == varBoolean) {
      key.Kind = TKeyKind::Boolean;
      key.Int = v.AsBoolean() ? 1 : 0;
    } else if (key.Type == varCurrency) {
      key.Kind = TKeyKind::Currency;
      key.Int = v.AsCurrency().Scaled;
    } else if (key.Type == varDate || VarIsFloat(v)) {
      key.Kind = TKeyKind::Real;
      key.Real = v.AsDouble();
    } else if (VarIsOrdinal(v)) {
      key.Kind = TKeyKind::Integer;
      key.Int = v.AsInt64();
    } else if (VarIsStr(v)) {
      key.Kind = TKeyKind::Text;
      key.Slot = static_cast<Integer>(Texts.size());
      Texts.push_back(v.AsString());
    } else {
      key.Kind = TKeyKind::Other;
      key.Slot = static_cast<Integer>(Others.size());
      Others.push_back(v);
    }
  }

  // The value again, for the rare comparison of two kinds that do not meet in place.
  Variant ValueOf(const TSortKey& key) const {
    switch (key.Kind) {
      case TKeyKind::Null: return Null();
      case TKeyKind::Integer: return Variant(static_cast<long long>(key.Int));
      case TKeyKind::Currency: return Variant(Currency::FromScaled(key.Int));
      case TKeyKind::Real: return key.Type == varDate ? Variant::FromDateTime(key.Real) : Variant(key.Real);
      case TKeyKind::Boolean: return Variant(key.Int != 0);
      case TKeyKind::Text: return Variant(Texts[static_cast<size_t>(key.Slot)]);
      default: return Others[static_cast<size_t>(key.Slot)];
    }
  }

  const String& TextOf(const TSortKey& key) const { return Texts[static_cast<size_t>(key.Slot)]; }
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

template <class T>
Integer Order(T a, T b) {
  return a < b ? -1 : (a > b ? 1 : 0);
}

double NumberOf(const TSortKey& key) {
  switch (key.Kind) {
    case TKeyKind::Integer: return static_cast<double>(key.Int);
    case TKeyKind::Currency: return static_cast<double>(key.Int) / 10000;
    default: return key.Real;
  }
}

bool IsNumber(TKeyKind kind) { return kind == TKeyKind::Integer || kind == TKeyKind::Currency || kind == TKeyKind::Real; }

// Two doubles as VarCompareValue has them; NaN does not compare and orders by the kinds.
Integer CompareReals(double x, double y, const TSortKey& a, const TSortKey& b) {
  if (std::isnan(x) || std::isnan(y)) return Order(a.Type, b.Type);
  return Order(x, y);
}

// One level of two nodes' keys, as VarCompareValue orders their values.
// Ansi: texts in the locale's order, whose equality ends the comparison (Stop).
Integer CompareKeys(const TSortKeys& keys, const TSortKey& a, const TSortKey& b, bool ansi, bool& stop) {
  if (a.Kind == b.Kind) {
    switch (a.Kind) {
      case TKeyKind::Null: return 0;
      case TKeyKind::Integer:
      case TKeyKind::Currency:
      case TKeyKind::Boolean: return Order(a.Int, b.Int);
      case TKeyKind::Real: return CompareReals(a.Real, b.Real, a, b);
      case TKeyKind::Text: {
        if (!ansi) return CompareStr(keys.TextOf(a), keys.TextOf(b));
        Integer c = AnsiCompareStr(keys.TextOf(a), keys.TextOf(b));
        if (c == 0) stop = true;
        return c;
      }
      default: break;
    }
  } else if (IsNumber(a.Kind) && IsNumber(b.Kind)) {
    return CompareReals(NumberOf(a), NumberOf(b), a, b);
  } else if (a.Kind == TKeyKind::Null || b.Kind == TKeyKind::Null) {
    return a.Kind == TKeyKind::Null ? -1 : 1;
  }
  return CompareValues(keys.ValueOf(a), keys.ValueOf(b));
}

// The key's value as an unsigned number of the same order, for kinds that have one:
// 1 integers, 2 currency, 3 reals (not NaN), 4 eight bytes of a text past the
// Shared bytes every text of the list begins with, compared byte by byte (equal
// bytes say nothing).
void MakeFast(const TSortKeys& keys, const TSortKey& key, bool ansi, size_t shared, TSortItem& item) {
  item.Key = const_cast<TSortKey*>(&key);
  switch (key.Kind) {
    case TKeyKind::Integer:
    case TKeyKind::Currency:
      item.Fast = key.Kind == TKeyKind::Integer ? 1 : 2;
      item.Primary = static_cast<std::uint64_t>(key.Int) ^ (std::uint64_t(1) << 63);
      break;
    case TKeyKind::Real: {
      if (std::isnan(key.Real)) break;
      // -0 and 0 are equal values.
      const double value = key.Real == 0 ? 0.0 : key.Real;
      std::uint64_t bits;
      std::memcpy(&bits, &value, sizeof bits);
      item.Fast = 3;
      item.Primary = (bits >> 63) ? ~bits : bits | (std::uint64_t(1) << 63);
      break;
    }
    case TKeyKind::Text: {
      if (ansi) break;
      const String& text = keys.TextOf(key);
      std::uint64_t prefix = 0;
      for (size_t i = shared; i < shared + 8; i++)
        prefix = (prefix << 8) | (i < text.size() ? static_cast<unsigned char>(text[i]) : 0u);
      item.Fast = 4;
      item.Primary = prefix;
      break;
    }
    default: break;
  }
}

// Merge sort by a three-way comparator. It only ever looks at positions of
// the two runs it merges, so a comparator that is not a consistent order
// can shuffle the result but never lose, repeat or overrun a node.
template <class Compare>
void MergeSort(std::vector<TSortItem>& items, Compare compare) {
  size_t n = items.size();
  std::vector<TSortItem> buffer(n);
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

  TSortKeys keys;
  auto compareKeys = [&](const TSortKey* a, const TSortKey* b) -> Integer {
    if (OnCompare.Assigned()) {
      Integer result = 0;
      OnCompare(this, a->Node, b->Node, result);
      return primaryDescending ? -result : result;
    }
    for (const TSortKey *x = a, *y = b; x && y; x = x->Next, y = y->Next) {
      bool stop = false;
      Integer c = CompareKeys(keys, *x, *y, ansi, stop);
      if (stop) return 0;
      if (c != 0) {
        c = c < 0 ? -1 : 1;
        return x->Descending ? -c : c;
      }
    }
    return CompareNodesTieBreak(a->Node, b->Node);
  };
  // Most comparisons are decided by the first keys' numbers; the rest read the keys.
  auto compare = [&](const TSortItem& a, const TSortItem& b) -> Integer {
    if (a.Fast && a.Fast == b.Fast && a.Primary != b.Primary && !OnCompare.Assigned()) {
      const Integer c = a.Primary < b.Primary ? -1 : 1;
      return a.Key->Descending ? -c : c;
    }
    return compareKeys(a.Key, b.Key);
  };

  auto sortList = [&](std::vector<TdxTreeListNode*>& list) {
    if (list.size() < 2) return;
    keys.Keys.assign(list.size() * static_cast<size_t>(chain), TSortKey());
    keys.Texts.clear();
    keys.Others.clear();
    std::vector<TSortItem> items(list.size());
    for (size_t i = 0; i < list.size(); i++) {
      TSortKey* key = &keys.Keys[i * static_cast<size_t>(chain)];
      for (Integer k = 0; k < chain; k++) {
        TSortKey& entry = key[k];
        entry.Node = list[i];
        Integer c = k == 0 ? primary : GetSortedColumnIndex(k);
        keys.Take(entry, GetNodeSortValue(list[i], c));
        entry.Descending = k == 0 ? primaryDescending : IsSortedColumnDesc(k);
        entry.Next = k + 1 < chain ? &key[k + 1] : nullptr;
      }
    }
    // Texts of a column often begin alike ("Customer 1", "Customer 2"): their ordered numbers
    // are taken past what all of them share, else most comparisons would read the texts.
    const String* first = nullptr;
    size_t shared = 0;
    for (size_t i = 0; i < list.size(); i++) {
      const TSortKey& key = keys.Keys[i * static_cast<size_t>(chain)];
      if (key.Kind != TKeyKind::Text) continue;
      const String& text = keys.TextOf(key);
      if (!first) {
        first = &text;
        shared = text.size();
        continue;
      }
      size_t n = 0;
      while (n < shared && n < text.size() && text[n] == (*first)[n]) n++;
      shared = n;
    }
    for (size_t i = 0; i < list.size(); i++)
      MakeFast(keys, keys.Keys[i * static_cast<size_t>(chain)], ansi, shared, items[i]);
    MergeSort(items, compare);
    for (size_t i = 0; i < list.size(); i++) list[i] = items[i].Key->Node;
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
