// Sorting of the tree's child lists by one or several columns.
#include "treelist/dxTL.h"

#include "platform/Forms.h"
#include "platform/LargeBlocks.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>

namespace {

// Scratch lists of a sort come from large blocks, kept between sorts: a list of a
// million rows would else fault in fresh pages at every sort.
template <class T>
using TScratch = std::vector<T, TLargeBlockAllocator<T>>;

enum class TKeyKind : Byte { Null, Integer, Currency, Real, Boolean, Text, Other };

// One column's sort value of a node, taken out of its Variant once: comparing
// two of them reads them in place and copies nothing.
struct TSortKey {
  // Integer, Boolean: the value; Currency: the scaled value; Real: in Real;
  // Text: its ordered number (TextNumber).
  union {
    Int64 Int = 0;
    double Real;
  };
  // Text and Other: the value kept in the sort's side list.
  std::uint32_t Slot = 0;
  // The Variant's type, which orders values that do not compare (NaN).
  TVarType Type = varNull;
  TKeyKind Kind = TKeyKind::Null;
};

// A node in the list being sorted (by its place in the order the nodes were read),
// with its first key's value in an unsigned number whose order is the value's,
// when the value has one (Fast > 0).
struct TSortItem {
  std::uint64_t Primary = 0;
  std::uint32_t Index = 0;
  Byte Fast = 0;
};

// The keys, a node's keys side by side, and the values they do not hold
// themselves. Texts are read where they stand: in the node when it lends them,
// else in a copy kept here.
struct TSortKeys {
  TScratch<TSortKey>& Keys;
  TScratch<std::string_view>& Texts;
  // The locale's order compares Strings: then every text is a copy, by Texts' slot.
  bool KeepCopies = false;
  std::vector<const String*> Copies;
  // A deque keeps the copies in place as it grows.
  std::deque<String> Owned;
  std::vector<Variant> Others;

  void Clear() {
    Texts.clear();
    Copies.clear();
    Owned.clear();
    Others.clear();
  }

  void TakeText(TSortKey& key, std::string_view text, const String* copy) {
    key.Kind = TKeyKind::Text;
    key.Slot = static_cast<std::uint32_t>(Texts.size());
    if (KeepCopies && !copy) copy = &Owned.emplace_back(text);
    if (KeepCopies) Copies.push_back(copy);
    Texts.push_back(copy ? std::string_view(*copy) : text);
  }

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
      TakeText(key, {}, &Owned.emplace_back(v.AsString()));
    } else {
      key.Kind = TKeyKind::Other;
      key.Slot = static_cast<std::uint32_t>(Others.size());
      Others.push_back(v);
    }
  }

  // A value the node read in place: the key Take would make of it as a Variant.
  void TakeRead(TSortKey& key, const TdxSortValue& v) {
    key.Type = v.Type;
    key.Int = v.Int;
    switch (v.Kind) {
      case TdxSortValue::svNull: key.Kind = TKeyKind::Null; break;
      case TdxSortValue::svInteger: key.Kind = TKeyKind::Integer; break;
      case TdxSortValue::svCurrency: key.Kind = TKeyKind::Currency; break;
      case TdxSortValue::svReal: key.Kind = TKeyKind::Real; break;
      case TdxSortValue::svBoolean:
        key.Kind = TKeyKind::Boolean;
        key.Int = v.Int != 0;
        break;
      default: TakeText(key, v.Text, nullptr); break;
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
      case TKeyKind::Text: return Variant(String(TextOf(key)));
      default: return Others[key.Slot];
    }
  }

  std::string_view TextOf(const TSortKey& key) const { return Texts[key.Slot]; }
  const String& CopyOf(const TSortKey& key) const { return *Copies[key.Slot]; }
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
        if (!ansi) return Order(keys.TextOf(a).compare(keys.TextOf(b)), 0);
        Integer c = AnsiCompareStr(keys.CopyOf(a), keys.CopyOf(b));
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

// Eight bytes of a text from From on, as an unsigned number whose order is the
// bytes' (a text that ends reads as zeros: equal numbers say nothing).
std::uint64_t TextNumber(std::string_view text, size_t from) {
  std::uint64_t number = 0;
  for (size_t i = from; i < from + 8; i++)
    number = (number << 8) | (i < text.size() ? static_cast<unsigned char>(text[i]) : 0u);
  return number;
}

// The key's value as an unsigned number of the same order, for kinds that have one
// (the kind's code, 0 for none): 1 integers, 2 currency, 3 reals (not NaN), 4 the
// ordered number of a text, compared byte by byte.
Byte OrderedNumber(const TSortKey& key, bool ansi, std::uint64_t& number) {
  switch (key.Kind) {
    case TKeyKind::Integer:
    case TKeyKind::Currency:
      number = static_cast<std::uint64_t>(key.Int) ^ (std::uint64_t(1) << 63);
      return key.Kind == TKeyKind::Integer ? 1 : 2;
    case TKeyKind::Real: {
      if (std::isnan(key.Real)) return 0;
      // -0 and 0 are equal values.
      const double value = key.Real == 0 ? 0.0 : key.Real;
      std::uint64_t bits;
      std::memcpy(&bits, &value, sizeof bits);
      number = (bits >> 63) ? ~bits : bits | (std::uint64_t(1) << 63);
      return 3;
    }
    case TKeyKind::Text:
      if (ansi) return 0;
      number = static_cast<std::uint64_t>(key.Int);
      return 4;
    default: return 0;
  }
}

// Whether the keys of one level of the chain are of one kind, Nulls aside, whose
// comparison is a consistent order: then a sort of any kind finds the order the
// merge sort finds.
bool OneOrderedKind(const TSortKeys& keys, size_t count, size_t links, size_t level) {
  TKeyKind kind = TKeyKind::Null;
  for (size_t i = 0; i < count; i++) {
    const TSortKey& key = keys.Keys[i * links + level];
    if (key.Kind == TKeyKind::Null) continue;
    if (key.Kind == TKeyKind::Other || (key.Kind == TKeyKind::Real && std::isnan(key.Real))) return false;
    if (kind == TKeyKind::Null) kind = key.Kind;
    else if (key.Kind != kind) return false;
  }
  return true;
}

// A node of the flat sort with what most comparisons read, side by side in one
// array: a list of a million rows sorts without visiting the rows.
struct TFlatItem {
  // The first key's ordered number, turned over when that key sorts down.
  std::uint64_t Primary = 0;
  // The tie-break's number.
  std::uint64_t Tie = 0;
  // The node's place in the order read: its keys; its place in the list has the last word.
  std::uint32_t Index = 0;
  // Null before values going up, after them going down.
  Byte Rank = 0;
  // Texts: how many bytes follow the shared ones, 9 for more than the ordered number holds.
  Byte Tail = 0;
};

// The byte a pass of the radix sort orders by: 0-7 the tie-break's number, 8-15
// the first key's number, 16 the rank.
inline Byte RadixByte(const TFlatItem& item, int digit) {
  if (digit < 8) return static_cast<Byte>(item.Tie >> (8 * digit));
  if (digit < 16) return static_cast<Byte>(item.Primary >> (8 * (digit - 8)));
  return item.Rank;
}

// Orders a long flat list by rank, first key's number and (WithTies) tie-break's
// number in time linear in its length: a stable radix sort, least significant byte
// first, with a pass for each byte that is not alike in every item. Items alike in
// all those keep the order they came in.
void RadixSort(TScratch<TFlatItem>& items, TScratch<TFlatItem>& spare, bool withTies) {
  const size_t n = items.size();
  constexpr int Digits = 17;
  std::vector<std::array<size_t, 256>> counts(Digits);
  for (const TFlatItem& item : items) {
    if (withTies)
      for (int d = 0; d < 8; d++) counts[static_cast<size_t>(d)][static_cast<Byte>(item.Tie >> (8 * d))]++;
    for (int d = 0; d < 8; d++) counts[static_cast<size_t>(8 + d)][static_cast<Byte>(item.Primary >> (8 * d))]++;
    counts[16][item.Rank]++;
  }
  spare.resize(n);
  for (int d = withTies ? 0 : 8; d < Digits; d++) {
    std::array<size_t, 256>& count = counts[static_cast<size_t>(d)];
    if (std::find(count.begin(), count.end(), n) != count.end()) continue;
    size_t at = 0;
    for (size_t& c : count) at += std::exchange(c, at);
    for (const TFlatItem& item : items) spare[count[RadixByte(item, d)]++] = item;
    items.swap(spare);
  }
}

// A flat item narrowed for the radix sort: its rank, first key's number and
// tie-break's number, each cut to the bits that are not alike in every item, in
// one number of 96 bits of the same order (High, then Low); and its place.
struct TNarrowItem {
  std::uint64_t High = 0;
  std::uint32_t Low = 0;
  std::uint32_t Index = 0;
  unsigned __int128 Key() const { return (static_cast<unsigned __int128>(High) << 32) | Low; }
  bool SameKey(const TNarrowItem& other) const { return High == other.High && Low == other.Low; }
};
static_assert(sizeof(TNarrowItem) == 16);

// The bits in which the items of a flat list differ from its first, found as the
// list is made: the radix sort takes only those.
struct TFlatBits {
  std::uint64_t Rank = 0, Primary = 0, Tie = 0;
  void Add(const TFlatItem& item, const TFlatItem& first) {
    Rank |= item.Rank ^ first.Rank;
    Primary |= item.Primary ^ first.Primary;
    Tie |= item.Tie ^ first.Tie;
  }
};

// Ranges [first, second) of a list.
using TRuns = std::vector<std::pair<size_t, size_t>>;

// Runs of a few items would not pay for their sort: a list has at most this many.
size_t MostTieRuns(size_t count) { return count / 64 + 1; }

// Adds to Runs those of a list's runs of strictly rising ties that end before a
// tie in [From, To): called as the ties are read, while they are at hand. Stops
// one past the most runs.
void AddTieRuns(const TScratch<std::uint64_t>& ties, size_t from, size_t to, TRuns& runs) {
  const size_t most = MostTieRuns(ties.size());
  for (size_t i = std::max<size_t>(from, 1); i < to && runs.size() <= most; i++)
    if (ties[i - 1] >= ties[i]) runs.emplace_back(runs.empty() ? 0 : runs.back().second, i);
}

// Whether a list's ties, in runs each rising strictly (AddTieRuns, the last one
// added here), hold every tie in order once the runs are taken in the order of
// their first ties: the runs' ties do not overlap. Rows loaded by their key lie
// so, a run to each block of memory they were stored in, whatever order the
// blocks lie in.
bool TiesInRuns(const TScratch<std::uint64_t>& ties, TRuns& runs) {
  const size_t n = ties.size();
  if (n == 0 || runs.size() >= MostTieRuns(n)) return false;
  runs.emplace_back(runs.empty() ? 0 : runs.back().second, n);
  std::sort(runs.begin(), runs.end(), [&](const auto& a, const auto& b) { return ties[a.first] < ties[b.first]; });
  for (size_t k = 1; k < runs.size(); k++)
    if (ties[runs[k - 1].second - 1] >= ties[runs[k].first]) return false;
  return true;
}

// Width bits of a narrow item's key from bit At on (Width at most 16).
inline size_t NarrowKeyBits(const TNarrowItem& item, int at, int width) {
  const std::uint64_t mask = (std::uint64_t(1) << width) - 1;
  if (at + width <= 64) return static_cast<size_t>((((item.High << 32) | item.Low) >> at) & mask);
  return static_cast<size_t>(item.Key() >> at) & mask;
}

// From how many items a radix sort splits the list by its highest bits first.
constexpr size_t SplitRadixFrom = 32768;

// A stable sort of a long list by its keys' Total bits (more than 11), into Items. Passes
// from the lowest digit up would each read and write the whole list, which past the
// processor's caches waits on memory at every pass; so one pass by the highest bits
// (Spare) splits it into runs of a few hundred items, and each run is sorted by the
// bits below where it lies, in the caches, back into Items.
void SplitRadixSort(TScratch<TNarrowItem>& items, TScratch<TNarrowItem>& spare, int total) {
  const size_t n = items.size();
  const int topBits = std::min(11, static_cast<int>(std::bit_width(n / 512)));
  const int top = total - topBits;
  const size_t topBuckets = size_t(1) << topBits;
  std::vector<size_t> start(topBuckets + 1);
  for (const TNarrowItem& item : items) start[NarrowKeyBits(item, top, topBits) + 1]++;
  for (size_t b = 1; b <= topBuckets; b++) start[b] += start[b - 1];
  std::vector<size_t> next(start.begin(), start.end() - 1);
  spare.resize(n);
  for (const TNarrowItem& item : items) spare[next[NarrowKeyBits(item, top, topBits)]++] = item;
  // The bits below the highest, a byte a pass from the lowest; a pass's byte may
  // reach into the highest bits, which are alike within a run.
  const int passes = (top + 7) / 8;
  std::vector<size_t> counts(static_cast<size_t>(passes) * 256);
  for (size_t b = 0; b < topBuckets; b++) {
    const size_t from = start[b], m = start[b + 1] - from;
    TNarrowItem* source = spare.data() + from;
    TNarrowItem* target = items.data() + from;
    if (m <= 32) {
      // Insertion keeps equal keys in the order they came in.
      for (size_t i = 0; i < m; i++) {
        const TNarrowItem item = source[i];
        size_t j = i;
        for (; j > 0 && target[j - 1].Key() > item.Key(); j--) target[j] = target[j - 1];
        target[j] = item;
      }
      continue;
    }
    std::fill(counts.begin(), counts.end(), 0);
    for (size_t i = 0; i < m; i++)
      for (int d = 0; d < passes; d++) counts[static_cast<size_t>(d) * 256 + NarrowKeyBits(source[i], 8 * d, 8)]++;
    for (int d = 0; d < passes; d++) {
      size_t* count = counts.data() + static_cast<size_t>(d) * 256;
      if (std::find(count, count + 256, m) != count + 256) continue;
      size_t at = 0;
      for (size_t k = 0; k < 256; k++) at += std::exchange(count[k], at);
      for (size_t i = 0; i < m; i++) target[count[NarrowKeyBits(source[i], 8 * d, 8)]++] = source[i];
      std::swap(source, target);
    }
    if (source != items.data() + from) std::copy_n(source, m, items.data() + from);
  }
}

// Orders a long flat list as RadixSort does with ties, when its rank, first keys
// and tie-breaks differ in no more than 96 bits in all: then the radix sort moves
// records of 16 bytes rather than 24, and takes digits of up to 11 bits, the fewest
// passes over the bits that differ (Bits). Items gets the places in their new
// order; false, and nothing done, when the bits are too many.
// TieOrder, when given, holds the items' ties in order (TiesInRuns): the items go
// in that order and are sorted by rank and first key alone. Ties of rows loaded by
// their key would else cost two passes, the slowest, each item to another bucket
// than the one before.
bool NarrowRadixSort(const TScratch<TFlatItem>& flat, const TFlatBits& bits, const TRuns* tieOrder,
                     TScratch<TNarrowItem>& items, TScratch<TNarrowItem>& spare) {
  const size_t n = flat.size();
  if (n == 0) return true;
  const std::uint64_t rank = bits.Rank, primary = bits.Primary, tie = tieOrder ? 0 : bits.Tie;
  // The lowest bit that differs and how many from it up to the highest.
  struct TSpan {
    int Low = 0, Bits = 0;
  };
  auto spanOf = [](std::uint64_t differ) {
    return differ ? TSpan{std::countr_zero(differ), 64 - std::countl_zero(differ) - std::countr_zero(differ)} : TSpan{};
  };
  const TSpan r = spanOf(rank), p = spanOf(primary), t = spanOf(tie);
  const int total = r.Bits + p.Bits + t.Bits;
  if (total > 96) return false;
  using TWide = unsigned __int128;
  auto cut = [](std::uint64_t value, TSpan span) -> TWide {
    return span.Bits == 0 ? 0 : (value >> span.Low) & (~std::uint64_t(0) >> (64 - span.Bits));
  };
  items.resize(n);
  size_t to = 0;
  auto narrow = [&](const TFlatItem& item) {
    const TWide key = (cut(item.Rank, r) << (p.Bits + t.Bits)) | (cut(item.Primary, p) << t.Bits) | cut(item.Tie, t);
    items[to].High = static_cast<std::uint64_t>(key >> 32);
    items[to].Low = static_cast<std::uint32_t>(key);
    items[to++].Index = item.Index;
  };
  if (tieOrder) {
    for (const auto& [from, end] : *tieOrder)
      for (size_t i = from; i < end; i++) narrow(flat[i]);
  } else {
    for (const TFlatItem& item : flat) narrow(item);
  }
  if (total == 0) return true;
  if (n >= SplitRadixFrom && total > 11) {
    SplitRadixSort(items, spare, total);
    return true;
  }
  const int passes = (total + 10) / 11;
  const int width = (total + passes - 1) / passes;
  const size_t buckets = size_t(1) << width;
  const std::uint64_t mask = buckets - 1;
  auto digit = [&](const TNarrowItem& item, int d) -> size_t {
    // Digits in the low 64 bits read one word.
    if ((d + 1) * width <= 64) return ((std::uint64_t(item.High) << 32 | item.Low) >> (d * width)) & mask;
    return static_cast<size_t>(item.Key() >> (d * width)) & mask;
  };
  std::vector<size_t> counts(static_cast<size_t>(passes) * buckets);
  for (const TNarrowItem& item : items)
    for (int d = 0; d < passes; d++) counts[static_cast<size_t>(d) * buckets + digit(item, d)]++;
  spare.resize(n);
  for (int d = 0; d < passes; d++) {
    size_t* count = counts.data() + static_cast<size_t>(d) * buckets;
    if (std::find(count, count + buckets, n) != count + buckets) continue;
    size_t at = 0;
    for (size_t b = 0; b < buckets; b++) at += std::exchange(count[b], at);
    for (const TNarrowItem& item : items) spare[count[digit(item, d)]++] = item;
    items.swap(spare);
  }
  return true;
}

// Runs of items alike in their sort keys, in the order they came in, put in the
// order of their places in the list: items came in the order the nodes were read.
template <class Item, class Same, class PlaceOf>
void OrderAlikeByPlace(TScratch<Item>& items, Same same, PlaceOf placeOf) {
  const size_t n = items.size();
  for (size_t from = 0; from + 1 < n;) {
    size_t to = from + 1;
    while (to < n && same(items[from], items[to])) to++;
    if (to - from > 1)
      std::sort(items.begin() + static_cast<std::ptrdiff_t>(from), items.begin() + static_cast<std::ptrdiff_t>(to),
                [&](const Item& a, const Item& b) { return placeOf(a.Index) < placeOf(b.Index); });
    from = to;
  }
}

// Merge sort by a three-way comparator. It only ever looks at positions of
// the two runs it merges, so a comparator that is not a consistent order
// can shuffle the result but never lose, repeat or overrun a node.
template <class Compare>
void MergeSort(TScratch<TSortItem>& items, Compare compare) {
  size_t n = items.size();
  TScratch<TSortItem> buffer(n);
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

struct TCustomdxTreeList::TSortScratch {
  TScratch<TSortKey> Keys;
  TScratch<std::string_view> Texts;
  TScratch<TdxTreeListNode*> NodesRead;
  TScratch<std::uint64_t> Ties;
  TScratch<TFlatItem> Flat, Spare;
  TScratch<TNarrowItem> Narrow, NarrowSpare;
};

void TCustomdxTreeList::TSortScratchFree::operator()(TSortScratch* scratch) const { delete scratch; }

void TCustomdxTreeList::SortNodes(Integer level, Integer column, bool descending) {
  TCursor savedCursor = Screen ? Screen->Cursor() : crDefault;
  bool hourGlass = IsShowHourGlass() && Screen;
  if (hourGlass) Screen->SetCursor(crHourGlass);

  bool multi = GetMultiSort(column) && GetSortedColumnCount() > 1;
  const size_t links = multi ? static_cast<size_t>(GetSortedColumnCount()) : 1;
  // The chain of sorted columns and their directions; the first is the column asked for.
  std::vector<Integer> columns(links);
  std::vector<char> downs(links);
  columns[0] = column;
  downs[0] = descending;
  for (size_t k = multi ? 0 : 1; k < links; k++) {
    columns[k] = GetSortedColumnIndex(static_cast<Integer>(k));
    downs[k] = IsSortedColumnDesc(static_cast<Integer>(k));
  }
  const bool primaryDescending = downs[0];
  const bool ansi = IsAnsiSort();

  // The tree's kept scratch, taken while the sort runs: a sort that events start
  // meanwhile makes its own. Lists far shorter than it was made for let it go.
  std::unique_ptr<TSortScratch, TSortScratchFree> scratch = std::move(FSortScratch);
  if (scratch && scratch->Keys.capacity() / 4 > FNodeCount * links) scratch.reset();
  if (!scratch) scratch.reset(new TSortScratch);
  struct TGiveBack {
    TCustomdxTreeList* Tree;
    std::unique_ptr<TSortScratch, TSortScratchFree>& Scratch;
    ~TGiveBack() {
      if (!Tree->FSortScratch) Tree->FSortScratch = std::move(Scratch);
    }
  } giveBack{this, scratch};
  TSortKeys keys{scratch->Keys, scratch->Texts};
  keys.KeepCopies = ansi;
  // The bytes every first text of the list being sorted begins with.
  size_t shared = 0;
  // The nodes in the order read, their keys and ties side by side in the same order.
  TScratch<TdxTreeListNode*>& nodesRead = scratch->NodesRead;
  TScratch<std::uint64_t>& ties = scratch->Ties;
  TScratch<TFlatItem>&flat = scratch->Flat, &spare = scratch->Spare;
  TScratch<TNarrowItem>&narrow = scratch->Narrow, &narrowSpare = scratch->NarrowSpare;
  // A run of nodes is read at a time: the tree lends what it can of the run, the
  // nodes' memory still at hand when their ties are read. The first rows of a run
  // were not asked for ahead: a long run leaves few of them.
  constexpr size_t Run = 1024;
  std::vector<TdxSortValue> read(Run);
  std::vector<Byte> tieKinds(Run);
  std::vector<std::uint64_t> runTies(Run);
  // A long list is read in the order of its nodes' addresses: a sorted list's nodes
  // lie all over memory. Keys are kept in the order read, so that no pass but the
  // last writes all over a list. The roots' order is the tree's own, carried along
  // by their sort.
  TdxPlaceList order;
  // Lists from this long sort by radix.
  constexpr size_t RadixFrom = 2048;
  TRuns tieRuns;

  auto sortList = [&](TdxNodeList& list) {
    if (list.size() < 2) return;
    const size_t n = list.size();
    // Every key is written as its node is read.
    keys.Keys.resize(n * links);
    keys.Clear();
    ties.resize(n);
    nodesRead.resize(n);
    tieRuns.clear();
    // Texts of a column often begin alike ("Customer 1", "Customer 2"): their ordered numbers
    // are taken past what all of them share, else most comparisons would read the texts.
    // The numbers are taken in the pass that reads the texts, past what Probe of them
    // spread over the list share; a second pass mends them when a text shares less.
    constexpr size_t Probe = 64;
    std::string_view first;
    bool anyText = false;
    size_t guess = 0;
    shared = 0;
    // What the ties' numbers are: the kind of the numbers (tieBeforeAll while none
    // is met); whether a node ties with all, comes before all, has no number; whether
    // a number is 0.
    Byte tieKind = tieBeforeAll;
    bool withAll = false, beforeAll = false, noKey = false, zero = false;
    const bool byAddress = n >= dxAddressOrderFrom && n <= UINT32_MAX;
    const bool roots = &list == &FRoots;
    // Taken from the tree while the sort runs: events it calls may index the roots.
    if (byAddress && roots) {
      RootsAddressOrder();
      order.swap(FRootsAddressOrder);
      FRootsAddressOrder.clear();
    } else if (byAddress) {
      NodesInAddressOrder(list.data(), n, order);
    }
    // The place in the list before the sort of the I-th node read.
    auto placeOf = [&](size_t i) { return byAddress ? static_cast<size_t>(order[i]) : i; };
    {
      const size_t m = std::min(n, Probe);
      std::vector<TdxTreeListNode*> probes(m);
      for (size_t j = 0; j < m; j++) probes[j] = list[j * n / m];
      std::fill(read.begin(), read.begin() + static_cast<std::ptrdiff_t>(m), TdxSortValue());
      GetNodeSortValues(probes.data(), m, columns[0], read.data());
      std::optional<String> firstProbe;
      for (size_t j = 0; j < m; j++) {
        String copy;
        std::string_view text = read[j].Text;
        if (read[j].Kind == TdxSortValue::svUnread) {
          const Variant v = GetNodeSortValue(probes[j], columns[0]);
          if (!VarIsStr(v)) continue;
          text = copy = v.AsString();
        } else if (read[j].Kind != TdxSortValue::svText) {
          continue;
        }
        if (!firstProbe) {
          firstProbe = String(text);
          guess = text.size();
        }
        size_t s = 0;
        while (s < guess && s < text.size() && text[s] == (*firstProbe)[s]) s++;
        guess = s;
      }
    }
    // The list in its new order, place I taking the node read SourceOf(I)-th. The
    // roots' address order, the order read, follows them back to the tree.
    // Both in one pass: a million rows' lists are read once.
    auto relink = [&](auto sourceOf) {
      const size_t count = list.size();
      const bool carry = byAddress && roots && count == n;
      constexpr size_t Ahead = 16;
      for (size_t i = 0; i < count; i++) {
        if (i + Ahead < count) {
          const size_t ahead = sourceOf(i + Ahead);
          __builtin_prefetch(&nodesRead[ahead]);
          if (carry) __builtin_prefetch(&order[ahead], 1);
        }
        const size_t source = sourceOf(i);
        list[i] = nodesRead[source];
        if (carry) order[source] = static_cast<std::uint32_t>(i);
      }
      if (carry) order.swap(FRootsAddressOrder);
    };
    for (size_t from = 0; from < n; from += Run) {
      const size_t m = std::min(Run, n - from);
      TdxTreeListNode** nodes = nodesRead.data() + from;
      if (byAddress) {
        // The places of the list are read all over it: asked for ahead.
        constexpr size_t Ahead = 32;
        for (size_t j = 0; j < m; j++) {
          if (from + j + Ahead < n) __builtin_prefetch(&list[order[from + j + Ahead]]);
          nodes[j] = list[order[from + j]];
        }
      } else {
        std::copy_n(list.data() + from, m, nodes);
      }
      for (size_t k = 0; k < links; k++) {
        std::fill(read.begin(), read.begin() + static_cast<std::ptrdiff_t>(m), TdxSortValue());
        GetNodeSortValues(nodes, m, columns[k], read.data());
        for (size_t j = 0; j < m; j++) {
          TSortKey& key = keys.Keys[(from + j) * links + k];
          if (read[j].Kind == TdxSortValue::svUnread) keys.Take(key, GetNodeSortValue(nodes[j], columns[k]));
          else keys.TakeRead(key, read[j]);
        }
      }
      GetNodeTieKeys(nodes, m, runTies.data(), tieKinds.data());
      for (size_t j = 0; j < m; j++) {
        const size_t i = from + j, place = i;
        const Byte kind = tieKinds[j];
        ties[place] = runTies[j];
        if (kind == tieWithAll || kind == tieBeforeAll) {
          (kind == tieWithAll ? withAll : beforeAll) = true;
          ties[place] = 0;
        } else if (kind == tieNoKey || (tieKind != tieBeforeAll && kind != tieKind)) {
          noKey = true;
        } else {
          tieKind = kind;
          zero = zero || ties[place] == 0;
        }
        TSortKey& key = keys.Keys[place * links];
        if (key.Kind == TKeyKind::Text) {
          const std::string_view text = keys.TextOf(key);
          if (!anyText) {
            anyText = true;
            first = text;
            shared = text.size();
          } else {
            size_t s = 0;
            while (s < shared && s < text.size() && text[s] == first[s]) s++;
            shared = s;
          }
          key.Int = static_cast<Int64>(TextNumber(text, guess));
        }
      }
      AddTieRuns(ties, from, from + m, tieRuns);
    }
    // In the order read: the texts lie in the nodes, asked for ahead.
    if (anyText && shared < guess) {
      constexpr size_t Ahead = 16;
      for (size_t i = 0; i < n; i++) {
        if (i + Ahead < n)
          if (const TSortKey& next = keys.Keys[(i + Ahead) * links]; next.Kind == TKeyKind::Text)
            __builtin_prefetch(keys.TextOf(next).data() + shared);
        if (TSortKey& key = keys.Keys[i * links]; key.Kind == TKeyKind::Text)
          key.Int = static_cast<Int64>(TextNumber(keys.TextOf(key), shared));
      }
    }

    // The flat sort: the first keys' numbers, then the rest of texts that share
    // them, the next keys of the chain, the tie-break's numbers, the list's order.
    // It orders every pair the merge sort's comparison orders as that does, and
    // orders every pair: both sorts find one order.
    auto flatLess = [&](const TFlatItem& a, const TFlatItem& b) {
      if (a.Rank != b.Rank) return a.Rank < b.Rank;
      if (a.Primary != b.Primary) return a.Primary < b.Primary;
      if (a.Tail != b.Tail || a.Tail > 8) {
        Integer c;
        if (a.Tail <= 8 && b.Tail <= 8) {
          c = Order(a.Tail, b.Tail);
        } else {
          const std::string_view x = keys.TextOf(keys.Keys[a.Index * links]);
          const std::string_view y = keys.TextOf(keys.Keys[b.Index * links]);
          // Equal numbers: the bytes up to Shared + 8 are equal, as far as both texts go.
          const size_t from = std::min({x.size(), y.size(), shared + 8});
          c = Order(x.substr(from).compare(y.substr(from)), 0);
        }
        if (c != 0) return (primaryDescending ? -c : c) < 0;
      }
      for (size_t k = 1; k < links; k++) {
        bool stop = false;
        const Integer c = CompareKeys(keys, keys.Keys[a.Index * links + k], keys.Keys[b.Index * links + k], ansi, stop);
        if (stop) return placeOf(a.Index) < placeOf(b.Index);
        if (c != 0) return (downs[k] ? -c : c) < 0;
      }
      if (a.Tie != b.Tie) return a.Tie < b.Tie;
      return placeOf(a.Index) < placeOf(b.Index);
    };
    // Ties have numbers when they are of one kind. Nodes that tie with all leave no
    // order but the list's: they go only beside their like and those before all.
    // Those before all are 0: they go only beside numbers that are not.
    const bool numbers = tieKind != tieBeforeAll;
    bool flatSort = !OnCompare.Assigned() && n <= UINT32_MAX && !noKey && !(withAll && numbers) && !(beforeAll && zero);
    for (size_t k = 0; flatSort && k < links; k++) flatSort = OneOrderedKind(keys, n, links, k);
    // Plain: every pair is ordered by its numbers alone; no Null beside a value, no
    // second key, and equal numbers are equal texts: none runs past its number,
    // none has a zero byte in it (a text that ends reads as zeros).
    bool plain = links == 1, nulls = false, values = false;
    TFlatBits flatBits;
    if (flatSort) {
      flat.resize(n);
      for (size_t i = 0; i < n && flatSort; i++) {
        const TSortKey& key = keys.Keys[i * links];
        TFlatItem& item = flat[i];
        item.Index = static_cast<std::uint32_t>(i);
        item.Tie = ties[i];
        item.Tail = 0;
        item.Primary = 0;
        if (key.Kind == TKeyKind::Null) {
          item.Rank = primaryDescending ? 1 : 0;
          nulls = true;
        } else {
          item.Rank = primaryDescending ? 0 : 1;
          values = true;
          if (!OrderedNumber(key, ansi, item.Primary)) flatSort = false;
          if (key.Kind == TKeyKind::Text) {
            item.Tail = static_cast<Byte>(std::min<size_t>(keys.TextOf(key).size() - shared, 9));
            if (item.Tail > 8) plain = false;
            for (unsigned b = 0; b < item.Tail && plain; b++)
              if (((item.Primary >> (56 - 8 * b)) & 0xFF) == 0) plain = false;
          }
          if (primaryDescending) item.Primary = ~item.Primary;
        }
        flatBits.Add(item, flat[0]);
      }
    }
    // Items alike in all the radix sort orders by come in the order read: put
    // in the list's order, as the merge sort leaves them.
    auto sameFlat = [](const TFlatItem& a, const TFlatItem& b) {
      return a.Rank == b.Rank && a.Primary == b.Primary && a.Tie == b.Tie;
    };
    if (flatSort && plain && !(nulls && values)) {
      // Ties in order leave no two items alike.
      const bool tieOrder = n >= RadixFrom && TiesInRuns(ties, tieRuns);
      if (n >= RadixFrom && NarrowRadixSort(flat, flatBits, tieOrder ? &tieRuns : nullptr, narrow, narrowSpare)) {
        if (byAddress && !tieOrder)
          OrderAlikeByPlace(narrow, [](const TNarrowItem& a, const TNarrowItem& b) { return a.SameKey(b); }, placeOf);
        relink([&](size_t i) { return narrow[i].Index; });
        return;
      }
      if (n >= RadixFrom) {
        RadixSort(flat, spare, true);
        if (byAddress) OrderAlikeByPlace(flat, sameFlat, placeOf);
      } else {
        std::sort(flat.begin(), flat.end(), [&](const TFlatItem& a, const TFlatItem& b) {
          if (a.Primary != b.Primary) return a.Primary < b.Primary;
          if (a.Tie != b.Tie) return a.Tie < b.Tie;
          return placeOf(a.Index) < placeOf(b.Index);
        });
      }
      relink([&](size_t i) { return flat[i].Index; });
      return;
    }
    if (flatSort) {
      if (n >= RadixFrom) {
        // By rank and first key's number at once, then each run alike in both by the rest.
        RadixSort(flat, spare, false);
        for (size_t from = 0; from < n;) {
          size_t to = from + 1;
          while (to < n && flat[to].Rank == flat[from].Rank && flat[to].Primary == flat[from].Primary) to++;
          if (to - from > 1)
            std::sort(flat.begin() + static_cast<std::ptrdiff_t>(from), flat.begin() + static_cast<std::ptrdiff_t>(to),
                      flatLess);
          from = to;
        }
      } else {
        std::sort(flat.begin(), flat.end(), flatLess);
      }
      relink([&](size_t i) { return flat[i].Index; });
      return;
    }

    // The merge sort, for lists of mixed kinds, a compare event or ties without numbers.
    auto compareKeys = [&](std::uint32_t a, std::uint32_t b) -> Integer {
      if (OnCompare.Assigned()) {
        Integer result = 0;
        OnCompare(this, nodesRead[a], nodesRead[b], result);
        return primaryDescending ? -result : result;
      }
      for (size_t k = 0; k < links; k++) {
        bool stop = false;
        Integer c = CompareKeys(keys, keys.Keys[a * links + k], keys.Keys[b * links + k], ansi, stop);
        if (stop) return 0;
        if (c != 0) {
          c = c < 0 ? -1 : 1;
          return downs[k] ? -c : c;
        }
      }
      return CompareNodesTieBreak(nodesRead[a], nodesRead[b]);
    };
    // Most comparisons are decided by the first keys' numbers; the rest read the keys.
    auto compare = [&](const TSortItem& a, const TSortItem& b) -> Integer {
      if (a.Fast && a.Fast == b.Fast && a.Primary != b.Primary && !OnCompare.Assigned()) {
        const Integer c = a.Primary < b.Primary ? -1 : 1;
        return primaryDescending ? -c : c;
      }
      return compareKeys(a.Index, b.Index);
    };
    // The merge sort keeps the order of nodes it finds alike: its items go in the list's order.
    TScratch<TSortItem> items(n);
    for (size_t i = 0; i < n; i++) {
      TSortItem& item = items[placeOf(i)];
      item.Index = static_cast<std::uint32_t>(i);
      item.Fast = OrderedNumber(keys.Keys[i * links], ansi, item.Primary);
    }
    MergeSort(items, compare);
    relink([&](size_t i) { return items[i].Index; });
  };

  std::function<void(TdxNodeList&, Integer)> walk = [&](TdxNodeList& list, Integer depth) {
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

void TCustomdxTreeList::GetNodeSortValues(TdxTreeListNode* const* nodes, size_t count, Integer column,
                                          TdxSortValue* values) {}

void TCustomdxTreeList::GetNodeTieKeys(TdxTreeListNode* const* nodes, size_t count, std::uint64_t* keys,
                                       Byte* kinds) {
  for (size_t i = 0; i < count; i++) {
    keys[i] = reinterpret_cast<NativeUInt>(nodes[i]);
    kinds[i] = tieNumbers;
  }
}
