// What a loaded row of the grid keeps of its record: one block per row with
// the cells' values and texts, carved from large blocks so that a load of a
// hundred thousand records costs few page faults; the rare extras (texts of
// previews, summaries, values that are not numbers) beside it.
#include "dbgrid/dxDBGrid.h"

#include "platform/LargeBlocks.h"

#include <array>
#include <cstring>
#include <new>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang reports the address sanitizer through __has_feature, GCC through __SANITIZE_ADDRESS__.
#define DXGRID_ROWS_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define DXGRID_ROWS_ASAN 1
#endif
#ifdef DXGRID_ROWS_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace {

// Small blocks carved from large blocks, a free list per size in 16-byte
// steps. The large blocks go back when the last row of every grid is freed,
// to be taken again by the next load.
class TdxGridRowStore {
public:
  // Takes a freed slot of the same rounded size first, then the next bytes of the current large
  // block. Sizes above Largest go to operator new and are not counted in FLive. A request for 100
  // bytes becomes 112 and uses list 7.
  void* Alloc(std::size_t bytes) {
    const std::size_t size = Rounded(bytes);
    if (size > Largest) return ::operator new(size);
    FLive++;
    void*& head = FFree[size / Step];
    if (head) {
      void* slot = head;
      Unpoison(slot, size);
      // A free slot holds the link to the next one in its first bytes. Free poisoned the slot, so
      // it is unpoisoned before the link is read.
      std::memcpy(&head, slot, sizeof(void*));
      return slot;
    }
    // Both pointers are null at the start, which counts as no room. What is left of the previous
    // large block when a request does not fit is not handed out any more.
    if (static_cast<std::size_t>(FEnd - FNext) < size) {
      char* chunk = static_cast<char*>(AllocLargeBlock());
      FChunks.push_back(chunk);
      Poison(chunk, LargeBlockSize);
      FNext = chunk;
      FEnd = chunk + LargeBlockSize;
    }
    void* slot = FNext;
    FNext += size;
    Unpoison(slot, size);
    return slot;
  }

  // The size must be the one given to Alloc: it decides between the heap and the lists, and which
  // list the slot joins.
  void Free(void* block, std::size_t bytes) {
    const std::size_t size = Rounded(bytes);
    if (size > Largest) {
      ::operator delete(block);
      return;
    }
    void*& head = FFree[size / Step];
    std::memcpy(block, &head, sizeof(void*));
    head = block;
    // Poisoning comes after the link is written, since that write goes into the block itself.
    Poison(block, size);
    // With no small block left in use, the slots on the free lists all lie in the large blocks
    // about to go back, so lists, chunks and the carving pointers are reset together.
    if (--FLive > 0) return;
    for (char* chunk : FChunks) {
      // The memory leaves this store, so its next user must not find it poisoned.
      Unpoison(chunk, LargeBlockSize);
      FreeLargeBlock(chunk);
    }
    FChunks.clear();
    FFree.fill(nullptr);
    FNext = FEnd = nullptr;
  }

private:
  static constexpr std::size_t Step = 16, Largest = 4096;
  // Rounds up to a multiple of 16, and to at least 16, so that a free slot has room for its link:
  // 1 gives 16, 17 gives 32, 4096 stays 4096.
  static std::size_t Rounded(std::size_t bytes) { return (std::max<std::size_t>(bytes, Step) + Step - 1) / Step * Step; }
  static void Poison(void* p, std::size_t n) {
#ifdef DXGRID_ROWS_ASAN
    ASAN_POISON_MEMORY_REGION(p, n);
#else
    (void)p;
    (void)n;
#endif
  }
  static void Unpoison(void* p, std::size_t n) {
#ifdef DXGRID_ROWS_ASAN
    ASAN_UNPOISON_MEMORY_REGION(p, n);
#else
    (void)p;
    (void)n;
#endif
  }
  std::vector<char*> FChunks;
  char* FNext = nullptr;
  char* FEnd = nullptr;
  // Indexed by size / Step, from 1 to 256; entry 0 stays unused because Rounded gives at least 16.
  std::array<void*, Largest / Step + 1> FFree{};
  std::size_t FLive = 0;
};

TdxGridRowStore& GridRowStore() {
  // Never destroyed: rows freed by static destructors still give their blocks back.
  static auto* store = new TdxGridRowStore;
  return *store;
}


// A cell's value unboxed: integers, Booleans and Currency in Int, reals and dates in Real.
struct TPackedCell {
  union {
    Int64 Int;
    double Real;
  };
  // Decides which member of the union is valid, and what dxUnpackCell makes of it.
  TVarType Type;
  // Bit 0 says that the cell has a value; HasCellValue and ReadCell test it.
  Byte Flag;
  // 1: the value is kept among the row's extras (texts, arrays).
  Byte Boxed;
};
// Cells are copied as raw bytes and laid end to end in the block, so growth here would cost memory
// for every cell of every loaded row.
static_assert(sizeof(TPackedCell) == 16);

// Null and Empty store 0 but keep their own type, so the two stay distinct when unpacked. A value
// that fits neither number leaves its payload at zero and only sets Boxed; the caller has to keep
// the Variant itself.
TPackedCell dxPackCell(const Variant& v, Byte flag) {
  TPackedCell cell{};
  cell.Flag = flag;
  cell.Type = v.VType();
  if (v.IsNull() || v.IsEmpty()) cell.Int = 0;
  else if (cell.Type == varCurrency) cell.Int = v.AsCurrency().Scaled;
  else if (VarIsOrdinal(v)) cell.Int = v.AsInt64();
  else if (VarIsFloat(v) || cell.Type == varDate) cell.Real = v.AsDouble();
  else cell.Boxed = 1;
  return cell;
}

// Casts back to the width named by the type, so that the Variant gets its former type and not
// merely an equal number. A type without a case here comes out as Null.
Variant dxUnpackCell(const TPackedCell& cell) {
  switch (cell.Type) {
    case varEmpty: return Variant();
    case varSmallint: return Variant(static_cast<short>(cell.Int));
    case varInteger: return Variant(static_cast<int>(cell.Int));
    case varShortInt: return Variant(static_cast<signed char>(cell.Int));
    case varByte: return Variant(static_cast<unsigned char>(cell.Int));
    case varWord: return Variant(static_cast<unsigned short>(cell.Int));
    case varLongWord: return Variant(static_cast<unsigned>(cell.Int));
    case varInt64: return Variant(static_cast<long long>(cell.Int));
    case varBoolean: return Variant(cell.Int != 0);
    case varCurrency: return Variant(Currency::FromScaled(cell.Int));
    case varSingle: return Variant(static_cast<float>(cell.Real));
    case varDouble: return Variant(cell.Real);
    case varDate: return Variant::FromDateTime(cell.Real);
    default: return Null();
  }
}

}  // namespace

// The block: header, Count packed cells, Count + 1 text offsets, the texts.
struct TdxDBGridNode::Block {
  // For the texts "ab", "" and "cde", Count is 3, the offsets are 0, 2, 2, 5 and the text bytes
  // are "abcde" without terminators. Where the offsets and texts begin follows from Count, so
  // Count must be set before Offsets() or Text() is called.
  Integer Count;
  // The size asked of the row store, kept because Free needs it again.
  std::uint32_t Bytes;
  TPackedCell* Cells() { return reinterpret_cast<TPackedCell*>(this + 1); }
  const TPackedCell* Cells() const { return reinterpret_cast<const TPackedCell*>(this + 1); }
  const std::uint32_t* Offsets() const { return reinterpret_cast<const std::uint32_t*>(Cells() + Count); }
  std::uint32_t* Offsets() { return reinterpret_cast<std::uint32_t*>(Cells() + Count); }
  const char* Text() const { return reinterpret_cast<const char*>(Offsets() + Count + 1); }
  char* Text() { return reinterpret_cast<char*>(Offsets() + Count + 1); }
};

// Made by Extras() on first need, so a row without previews, summaries, boxed values or keys pays
// only for a null pointer.
struct TdxDBGridNode::Extra {
  String Preview;
  TdxDBGridSummarySlot Summary;
  std::vector<TdxDBGridSummarySlot> Items;
  // Values that do not pack, and the key values of lookup cells, by column.
  std::vector<std::pair<Integer, Variant>> Boxed;
  std::vector<std::pair<Integer, Variant>> Keys;
};

TdxDBGridNode::TdxDBGridNode(TCustomdxTreeList* owner) : TdxTreeListTextNode(owner) {}

// Rows come by the hundred thousand: from the row store, a load takes them from
// its large blocks instead of asking the heap for each.
TdxDBGridNode* TdxDBGridNode::NewStored(TCustomdxTreeList* owner) {
  void* memory = GridRowStore().Alloc(sizeof(TdxDBGridNode));
  TdxDBGridNode* node;
  try {
    node = new (memory) TdxDBGridNode(owner);
  } catch (...) {
    // The constructor threw, so there is no node to destroy, only its memory to return.
    GridRowStore().Free(memory, sizeof(TdxDBGridNode));
    throw;
  }
  // Records that the memory came from the row store and must go back through ReleaseNode rather
  // than to the heap.
  node->FStored = true;
  return node;
}

// Returns the memory only and runs no destructor; the node must have been destroyed before.
void TdxDBGridNode::ReleaseNode(void* node) { GridRowStore().Free(node, sizeof(TdxDBGridNode)); }

TdxDBGridNode::~TdxDBGridNode() { ClearCells(); }

// Creates the extras when they are missing, so code that merely reads tests FExtra instead.
TdxDBGridNode::Extra& TdxDBGridNode::Extras() {
  if (!FExtra) FExtra = std::make_unique<Extra>();
  return *FExtra;
}

// Drops the cells with their boxed values and keys; the preview and the summaries stay.
void TdxDBGridNode::ClearCells() {
  if (FBlock) GridRowStore().Free(FBlock, FBlock->Bytes);
  FBlock = nullptr;
  if (FExtra) {
    FExtra->Boxed.clear();
    FExtra->Keys.clear();
  }
}

Integer TdxDBGridNode::CellCount() const { return FBlock ? FBlock->Count : 0; }

// The lists may differ in length: a column without a text gets an empty one, a column without a
// record gets Null and flag 0. So SetText on column 5 of a three-cell row passes six texts and
// three records, and columns 3 to 5 are filled in here.
void TdxDBGridNode::Rebuild(const std::vector<String>& texts, const std::vector<TdxDBGridCellRecord>& cells) {
  TCellWriter writer;
  writer.Start();
  const size_t count = std::max(texts.size(), cells.size());
  for (size_t c = 0; c < count; c++) {
    if (c < texts.size()) writer.Append(texts[c].data(), texts[c].size());
    if (c < cells.size()) writer.EndCell(cells[c]);
    else writer.EndCell(0);
  }
  writer.Store(this);
}

// ---------------------------------------------------------------------------
// Writing a row's cells.

void TdxDBGridNode::TCellWriter::Start() {
  // Only the counts go back to zero; the buffers for ends and cells keep their size, so a writer
  // used for row after row soon stops allocating.
  FCount = 0;
  FTextSize = 0;
  FBoxed.clear();
  FKeys.clear();
}

// Closes the current cell: notes where its text ends and returns the place for its packed form.
// Capacity grows from 0 to 8, 24, 56 cells. The pointer must be filled at once, as the next growth
// may move the buffer.
char* TdxDBGridNode::TCellWriter::NextCell() {
  if (FEnds.size() <= FCount) {
    FEnds.resize(2 * FCount + 8);
    FCells.resize(FEnds.size() * sizeof(TPackedCell));
  }
  FEnds[FCount] = static_cast<std::uint32_t>(FTextSize);
  return FCells.data() + FCount++ * sizeof(TPackedCell);
}

namespace {

TPackedCell dxUnboxedCell(Byte flag, TVarType type) {
  TPackedCell cell{};
  cell.Type = type;
  cell.Flag = flag;
  return cell;
}

}  // namespace

void TdxDBGridNode::TCellWriter::EndCell(Byte flag) {
  const TPackedCell cell = dxUnboxedCell(flag, varNull);
  std::memcpy(NextCell(), &cell, sizeof cell);
}

// For types that dxUnpackCell reads from Int; a Currency is passed as its scaled integer.
void TdxDBGridNode::TCellWriter::EndCell(Byte flag, TVarType type, Int64 value) {
  TPackedCell cell = dxUnboxedCell(flag, type);
  cell.Int = value;
  std::memcpy(NextCell(), &cell, sizeof cell);
}

// For varSingle, varDouble and varDate, the types that dxUnpackCell reads from Real.
void TdxDBGridNode::TCellWriter::EndCell(Byte flag, TVarType type, double value) {
  TPackedCell cell = dxUnboxedCell(flag, type);
  cell.Real = value;
  std::memcpy(NextCell(), &cell, sizeof cell);
}

void TdxDBGridNode::TCellWriter::EndCell(const TdxDBGridCellRecord& record) {
  // Taken before NextCell, which advances FCount.
  const auto column = static_cast<Integer>(FCount);
  const TPackedCell cell = dxPackCell(record.Value, record.Flag);
  if (cell.Boxed) FBoxed.emplace_back(column, record.Value);
  // An absent key is not stored, since ReadCell gives Null for a column without an entry.
  if (!record.Key.IsNull() && !record.Key.IsEmpty()) FKeys.emplace_back(column, record.Key);
  std::memcpy(NextCell(), &cell, sizeof cell);
}

void TdxDBGridNode::TCellWriter::Store(TdxDBGridNode* node) {
  // The block's offsets are where each cell's text begins, and where the last one ends.
  const std::size_t count = FCount;
  // Three cells with five bytes of text need 48 bytes for the cells, 16 for four offsets and 5 for
  // the texts, besides the header.
  const std::size_t bytes =
      sizeof(Block) + count * sizeof(TPackedCell) + (count + 1) * sizeof(std::uint32_t) + FTextSize;
  auto* block = static_cast<Block*>(GridRowStore().Alloc(bytes));
  block->Count = static_cast<Integer>(count);
  block->Bytes = static_cast<std::uint32_t>(bytes);
  std::uint32_t* offsets = block->Offsets();
  offsets[0] = 0;
  if (count > 0) {
    std::memcpy(block->Cells(), FCells.data(), count * sizeof(TPackedCell));
    // The end of one text is the beginning of the next, so the ends 2, 2, 5 go in behind the
    // leading 0 and give 0, 2, 2, 5.
    std::memcpy(offsets + 1, FEnds.data(), count * sizeof(std::uint32_t));
  }
  if (FTextSize > 0) std::memcpy(block->Text(), FText.data(), FTextSize);
  // Keys are looked up by column alone, with no mark in the cell, so an entry left from the old
  // cells would turn up under the new ones.
  if (node->FExtra) {
    node->FExtra->Boxed.clear();
    node->FExtra->Keys.clear();
  }
  if (!FBoxed.empty()) node->Extras().Boxed = FBoxed;
  if (!FKeys.empty()) node->Extras().Keys = FKeys;
  // Views obtained from TextView point into the old block and end here.
  if (node->FBlock) GridRowStore().Free(node->FBlock, node->FBlock->Bytes);
  node->FBlock = block;
}

// Makes copies that do not depend on the block, so the row can be changed in them and rebuilt.
void TdxDBGridNode::Unpack(std::vector<String>& texts, std::vector<TdxDBGridCellRecord>& cells) const {
  const Integer count = CellCount();
  texts.resize(static_cast<size_t>(count));
  cells.resize(static_cast<size_t>(count));
  for (Integer i = 0; i < count; i++) {
    texts[static_cast<size_t>(i)] = Text(i);
    cells[static_cast<size_t>(i)] = ReadCell(i);
  }
}

void TdxDBGridNode::SetCells(const std::vector<String>& texts, const std::vector<TdxDBGridCellRecord>& cells) {
  Rebuild(texts, cells);
}

String TdxDBGridNode::Text(Integer column) const { return String(TextView(column)); }

// The view points into the block and is valid until the cells are rewritten or cleared. A column
// outside the row gives an empty view.
std::string_view TdxDBGridNode::TextView(Integer column) const {
  if (!FBlock || column < 0 || column >= FBlock->Count) return {};
  const std::uint32_t* offsets = FBlock->Offsets();
  return {FBlock->Text() + offsets[column], offsets[column + 1] - offsets[column]};
}

// The block has no room to grow, so even one changed text unpacks the row and builds it anew. To
// fill many columns, SetCells does it in one pass.
void TdxDBGridNode::SetText(Integer column, const String& text) {
  if (column < 0) return;
  std::vector<String> texts;
  std::vector<TdxDBGridCellRecord> cells;
  Unpack(texts, cells);
  if (static_cast<Integer>(texts.size()) <= column) texts.resize(static_cast<size_t>(column) + 1);
  texts[static_cast<size_t>(column)] = text;
  Rebuild(texts, cells);
}

bool TdxDBGridNode::HasCellValue(Integer column) const {
  return FBlock && column >= 0 && column < FBlock->Count && (FBlock->Cells()[column].Flag & 1);
}

// Touches addresses only, without reading the node. The fields are asked for separately as they
// may lie in different cache lines.
void TdxDBGridNode::Prefetch() const {
  __builtin_prefetch(this);
  __builtin_prefetch(&KeyValue);
  __builtin_prefetch(&FBlock);
}

// Reads FBlock, so the node itself should already be in the cache, as after an earlier Prefetch;
// otherwise this call waits for it.
void TdxDBGridNode::PrefetchCell(Integer column, bool text) const {
  if (!FBlock) return;
  const char* block = reinterpret_cast<const char*>(FBlock);
  __builtin_prefetch(block);
  // Only an address: the count of cells is not read yet.
  __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(block) + sizeof(Block) +
                                                   static_cast<std::uintptr_t>(column) * sizeof(TPackedCell)));
  // A text lies behind the cells and their offsets: most rows' fit in a few lines.
  if (text)
    for (size_t at = 64; at < 384; at += 64) __builtin_prefetch(block + at);
}

// Gives the sort key without making a Variant. Where there is no value and no text is wanted, or
// the value is boxed, the caller's value is left untouched, so its Kind must be set beforehand.
void TdxDBGridNode::ReadSortValue(Integer column, bool text, TdxSortValue& value) const {
  if (!HasCellValue(column)) {
    if (!text) return;
    value.Kind = TdxSortValue::svText;
    value.Type = varString;
    value.Text = TextView(column);
    return;
  }
  // As dxUnpackCell makes the Variant.
  const TPackedCell& cell = FBlock->Cells()[column];
  if (cell.Boxed) return;
  value.Type = cell.Type;
  value.Int = cell.Int;
  switch (cell.Type) {
    case varEmpty: value.Kind = TdxSortValue::svUnread; break;
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64: value.Kind = TdxSortValue::svInteger; break;
    case varBoolean: value.Kind = TdxSortValue::svBoolean; break;
    case varCurrency: value.Kind = TdxSortValue::svCurrency; break;
    case varSingle:
      value.Kind = TdxSortValue::svReal;
      // Narrowed as in dxUnpackCell, so that the key equals the number CellValue would return.
      value.Real = static_cast<float>(cell.Real);
      break;
    case varDouble:
    case varDate: value.Kind = TdxSortValue::svReal; break;
    // Types that dxUnpackCell turns into Null are sorted as Null too, whatever type the cell
    // names.
    default:
      value.Kind = TdxSortValue::svNull;
      value.Type = varNull;
      break;
  }
}

// A boxed value is searched for by column among the extras, a short list in most uses but slower
// than reading a packed cell.
Variant TdxDBGridNode::CellValue(Integer column) const {
  if (!HasCellValue(column)) return Null();
  const TPackedCell& cell = FBlock->Cells()[column];
  if (cell.Boxed && FExtra)
    for (const auto& [c, v] : FExtra->Boxed)
      if (c == column) return v;
  return dxUnpackCell(cell);
}

// A value counts only when bit 0 of its flag is set, otherwise it reads as Null. The key is
// returned whatever the flag says.
TdxDBGridCellRecord TdxDBGridNode::ReadCell(Integer column) const {
  TdxDBGridCellRecord record;
  record.Value = Null();
  record.Key = Null();
  if (!FBlock || column < 0 || column >= FBlock->Count) return record;
  record.Flag = FBlock->Cells()[column].Flag;
  if (record.Flag & 1) record.Value = CellValue(column);
  if (FExtra)
    for (const auto& [c, k] : FExtra->Keys)
      if (c == column) record.Key = k;
  return record;
}

// A column past the end lengthens the row; Rebuild supplies the empty texts for the new cells.
void TdxDBGridNode::WriteCell(Integer column, const TdxDBGridCellRecord& record) {
  if (column < 0) return;
  std::vector<String> texts;
  std::vector<TdxDBGridCellRecord> cells;
  Unpack(texts, cells);
  if (static_cast<Integer>(cells.size()) <= column) cells.resize(static_cast<size_t>(column) + 1);
  cells[static_cast<size_t>(column)] = record;
  Rebuild(texts, cells);
}

void TdxDBGridNode::MoveCell(Integer from, Integer to) {
  const Integer count = CellCount();
  // One of the two columns may lie past the end: moving 0 to 4 in a row a, b, c first extends it
  // to five cells and ends as b, c, empty, empty, a.
  if (from < 0 || to < 0 || from == to || (from >= count && to >= count)) return;
  std::vector<String> texts;
  std::vector<TdxDBGridCellRecord> cells;
  Unpack(texts, cells);
  const size_t need = static_cast<size_t>(std::max(from, to)) + 1;
  if (texts.size() < need) {
    texts.resize(need);
    cells.resize(need);
    for (size_t i = static_cast<size_t>(count); i < need; i++) cells[i].Value = cells[i].Key = Null();
  }
  String text = std::move(texts[static_cast<size_t>(from)]);
  TdxDBGridCellRecord cell = std::move(cells[static_cast<size_t>(from)]);
  texts.erase(texts.begin() + from);
  cells.erase(cells.begin() + from);
  // After the removal, the index to is the final position in either direction: in a, b, c, d,
  // moving 1 to 3 leaves a, c, d and inserts b at 3.
  texts.insert(texts.begin() + to, std::move(text));
  cells.insert(cells.begin() + to, std::move(cell));
  Rebuild(texts, cells);
}

// Later columns move down by one. Their boxed values and keys follow, because Rebuild numbers them
// afresh.
void TdxDBGridNode::DeleteCell(Integer column) {
  if (column < 0 || column >= CellCount()) return;
  std::vector<String> texts;
  std::vector<TdxDBGridCellRecord> cells;
  Unpack(texts, cells);
  texts.erase(texts.begin() + column);
  cells.erase(cells.begin() + column);
  Rebuild(texts, cells);
}

String TdxDBGridNode::PreviewText() const { return FExtra ? FExtra->Preview : String(); }

void TdxDBGridNode::SetPreviewText(const String& text) {
  // Clearing a preview that was never set must not create the extras.
  if (text.empty() && !FExtra) return;
  Extras().Preview = text;
}

// Creates the extras even when the caller only wants to read.
TdxDBGridSummarySlot& TdxDBGridNode::Summary() { return Extras().Summary; }

Integer TdxDBGridNode::ItemSummaryCount() const { return FExtra ? static_cast<Integer>(FExtra->Items.size()) : 0; }

// Grows the list to count but does not shrink it. An index outside the list throws from at(). The
// reference holds until the list grows again or is freed.
TdxDBGridSummarySlot& TdxDBGridNode::ItemSummary(Integer index, Integer count) {
  std::vector<TdxDBGridSummarySlot>& items = Extras().Items;
  if (static_cast<Integer>(items.size()) < count) items.resize(static_cast<size_t>(count));
  return items.at(static_cast<size_t>(index));
}

void TdxDBGridNode::FreeItemSummaries() {
  // Swapping with an empty vector gives the memory back, which clear() would not.
  if (FExtra) std::vector<TdxDBGridSummarySlot>().swap(FExtra->Items);
}

void TdxDBGridNode::ResetSummaries() {
  if (!FExtra) return;
  FExtra->Summary = TdxDBGridSummarySlot{};
  FreeItemSummaries();
}
