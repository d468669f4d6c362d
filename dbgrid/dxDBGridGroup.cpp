// Grouping and summaries: the summaries of group rows, summary-group items
// and footers accumulated record by record and finished after the pass, the
// group rows re-arranged without reading the dataset, the texts of group rows
// and row footers.
#include "dbgrid/dxDBGrid.h"

#include <algorithm>
#include <functional>

namespace {

// An unchecked cast, used for record rows as well as group rows, so the nodes of this grid must be
// TdxDBGridNode objects. A null pointer stays null, which ResortNode relies on.
TdxDBGridNode* GroupRow(TdxTreeListNode* node) { return static_cast<TdxDBGridNode*>(node); }

// The value types a row's stored value counts with; others count as 0.
bool CountsAsNumber(const Variant& v) {
  // Dates count as numbers so that the earliest and latest can be found. A string is not
  // converted: the text 12 counts as 0.
  switch (v.VType()) {
    case varSmallint:
    case varInteger:
    case varSingle:
    case varDouble:
    case varCurrency:
    case varDate:
    case varByte: return true;
    default: return false;
  }
}

void Accumulate(TdxDBGridSummarySlot& slot, TdxSummaryType type, long double value) {
  // The first value replaces the slot's content instead of being combined with it. Otherwise the
  // minimum of 5 and 8 would come out as 0, the starting value.
  if (!slot.Assigned) {
    slot.Value = value;
    slot.Assigned = true;
    return;
  }
  switch (type) {
    case cstSum:
    // An average is held as a plain sum until FinishSummaries divides it: 4 and 6 give 10 here and
    // 5 there.
    case cstAvg: slot.Value += value; break;
    case cstMin:
      if (value < slot.Value) slot.Value = value;
      break;
    case cstMax:
      if (value > slot.Value) slot.Value = value;
      break;
    default: break;
  }
}

// The leaf records below a node, summed through nested groups.
Integer LeafCount(TdxTreeListNode* node) {
  if (node->Count() == 0) return 1;
  Integer n = 0;
  for (Integer i = 0; i < node->Count(); i++) n += LeafCount(node->Items(i));
  return n;
}

// The date type a summary of a field shows its value as; none for a count.
TFieldType SummaryDateType(TField* field, TdxSummaryType type) {
  // The number of dates is not itself a date, so a count is shown as a plain number.
  if (!field || type == cstCount) return ftUnknown;
  TFieldType t = field->DataType();
  return t == ftDate || t == ftTime || t == ftDateTime ? t : ftUnknown;
}

}  // namespace

// ---------------------------------------------------------------------------
// Sources and accumulation.

void TCustomdxDBGrid::ResolveSummarySources() {
  // The columns' fields are brought up to date first, because the sources built below copy the
  // field pointers.
  UpdateColumnFields();
  // Turns a field name into a column index, with -1 for an empty name or a field no column shows.
  // SummaryValueOf reads -1 as the value 0.
  auto columnOf = [&](const String& fieldName) -> Integer {
    TdxDBTreeListColumn* column = fieldName.empty() ? nullptr : FindColumnByFieldName(fieldName);
    return column ? column->GetIndex() : -1;
  };
  // Gets one entry per group column, even for a column without summaries, so that the index into
  // the list equals the level of the group row.
  FLevelSummaries.clear();
  for (TdxDBTreeListColumn* column : FGroupColumns) {
    TLevelSummaries level;
    level.Own.Column = column;
    level.Own.Type = column->SummaryType();
    level.Own.Field = column->SummaryFieldRef();
    level.Own.NodeColumn = columnOf(column->SummaryField());
    level.Group = column->SummaryGroupRef();
    if (level.Group)
      for (Integer i = 0; i < level.Group->SummaryItems()->Count(); i++) {
        TdxDBGridSummaryItem* item = level.Group->SummaryItems()->Items(i);
        TSummarySource source;
        source.Column = column;
        source.Item = item;
        source.Type = item->SummaryType();
        source.Field = item->Field();
        String fieldName = item->SummaryField();
        // An item without a summary field of its own takes the field of the column it is placed
        // under.
        if (fieldName.empty())
          if (auto* named = dynamic_cast<TdxDBTreeListColumn*>(ColumnByName(item->ColumnName())))
            fieldName = named->FieldName();
        source.NodeColumn = columnOf(fieldName);
        // Added even when no column was found, so position i here matches summary item i and the
        // slot ItemSummary returns for it.
        level.Items.push_back(source);
      }
    FLevelSummaries.push_back(level);
  }
  FFooterSummaries.clear();
  for (Integer i = 0; i < ColumnCount(); i++) {
    TdxDBTreeListColumn* column = DBColumns(i);
    if (!column || column->SummaryFooterType() == cstNone) continue;
    TSummarySource source;
    source.Column = column;
    source.Type = column->SummaryFooterType();
    source.Field = column->SummaryFooterFieldRef();
    // A footer without a field of its own sums its own column. A named field that no column shows
    // gives -1, and then a pass over the rows adds 0 for it.
    source.NodeColumn =
        column->SummaryFooterField().empty() ? column->GetIndex() : columnOf(column->SummaryFooterField());
    FFooterSummaries.push_back(source);
  }
}

void TCustomdxDBGrid::ResetFooterSummaries() {
  for (Integer i = 0; i < ColumnCount(); i++)
    if (auto* column = DBColumns(i)) column->SetSummaryFooterValue(0, false);
  FSummaryCount = 0;
}

// The value comes from the field of the dataset's current record during a read, or from the row's
// stored value when the rows are summed without touching the dataset.
long double TCustomdxDBGrid::SummaryValueOf(const TSummarySource& source, TdxDBGridNode* record, bool fromDataSet) {
  // A count needs no value, since FinishSummaries sets it from the number of records.
  if (source.Type == cstNone || source.Type == cstCount) return 0;
  if (fromDataSet) return source.Field ? source.Field->AsFloat() : 0;
  if (!record || source.NodeColumn < 0) return 0;
  Variant v = GetNodeValue(record, source.NodeColumn);
  return CountsAsNumber(v) ? static_cast<long double>(v.AsDouble()) : 0;
}

// Starts a pass: this call, then AddRecordSummaries once per record, then FinishSummaries. The
// slots of existing group rows are not cleared here; RecalculateSummaries resets them itself.
void TCustomdxDBGrid::BeginSummaries() {
  ResolveSummarySources();
  ResetFooterSummaries();
}

void TCustomdxDBGrid::AddRecordSummaries(TdxDBGridNode* record, bool fromDataSet) {
  TDataSet* ds = FDataLink->DataSet();
  // The summary events may change a value; they run only while there is a dataset.
  auto passed = [&](const TdxSummaryEvent& event, TObject* sender, long double value) {
    // Without a dataset or a handler the value passes through unchanged.
    if (!ds || !event.Assigned()) return value;
    Extended v = static_cast<Extended>(value);
    event(sender, ds, v);
    return static_cast<long double>(v);
  };
  // Climbs from the record's parent to the root and adds the record to each group row on the way,
  // so an outer group gets its values from the records and not from the totals of its inner
  // groups.
  for (TdxTreeListNode* node = record->Parent(); node; node = node->Parent()) {
    const Integer level = node->Level();
    if (level >= static_cast<Integer>(FLevelSummaries.size())) continue;
    const TLevelSummaries& sums = FLevelSummaries[static_cast<size_t>(level)];
    auto* group = GroupRow(node);
    if (sums.Own.Type != cstNone) {
      long double v = passed(sums.Own.Column->OnSummary, sums.Own.Column, SummaryValueOf(sums.Own, record, fromDataSet));
      Accumulate(group->Summary(), sums.Own.Type, v);
    }
    const Integer items = static_cast<Integer>(sums.Items.size());
    for (Integer i = 0; i < items; i++) {
      const TSummarySource& source = sums.Items[static_cast<size_t>(i)];
      long double v = passed(source.Item->OnSummary, source.Column, SummaryValueOf(source, record, fromDataSet));
      Accumulate(group->ItemSummary(i, items), source.Type, v);
    }
  }
  for (const TSummarySource& source : FFooterSummaries) {
    long double v = passed(source.Column->OnSummaryFooter, source.Column, SummaryValueOf(source, record, fromDataSet));
    // The footer's running value lives in the column, so it is copied into a slot, accumulated by
    // the same rules as a group's, and stored back.
    TdxDBGridSummarySlot slot{source.Column->SummaryFooterValue(), source.Column->SummaryFooterAssigned()};
    Accumulate(slot, source.Type, v);
    source.Column->SetSummaryFooterValue(slot.Value, slot.Assigned);
  }
  // Counts records whether or not any footer exists; the footers' counts and averages are taken
  // from it.
  FSummaryCount++;
}

void TCustomdxDBGrid::FinishSummaries(bool countsKnown) {
  // Leaves the slots untouched when the caller says the counts are already settled. Otherwise run
  // this once per pass, since a second run would divide the averages again.
  if (countsKnown) return;
  const Integer levels = static_cast<Integer>(FLevelSummaries.size());
  // Works from the bottom up and returns the number of records below a node. A group whose two
  // subgroups hold 2 and 3 records gets a count of 5, and a sum of 30 becomes an average of 6.
  std::function<Integer(TdxTreeListNode*)> finish = [&](TdxTreeListNode* node) -> Integer {
    if (node->Count() == 0) return 1;
    Integer leaves = 0;
    for (Integer i = 0; i < node->Count(); i++) leaves += finish(node->Items(i));
    const Integer level = node->Level();
    if (level < levels) {
      const TLevelSummaries& sums = FLevelSummaries[static_cast<size_t>(level)];
      auto* group = GroupRow(node);
      auto settle = [&](TdxDBGridSummarySlot& slot, TdxSummaryType type) {
        if (type == cstCount) {
          slot.Value = leaves;
          slot.Assigned = true;
        } else if (type == cstAvg && leaves > 0) {
          slot.Value /= leaves;
        }
      };
      settle(group->Summary(), sums.Own.Type);
      const Integer items = static_cast<Integer>(sums.Items.size());
      for (Integer i = 0; i < items; i++) settle(group->ItemSummary(i, items), sums.Items[static_cast<size_t>(i)].Type);
    }
    return leaves;
  };
  // Without group levels the rows have nothing to settle, so the walk is skipped and the footers
  // alone are finished.
  if (levels > 0)
    for (Integer i = 0; i < Count(); i++) finish(Items(i));
  // Footers use the record count of the whole pass. With no records an average is not divided,
  // which avoids a division by zero.
  for (const TSummarySource& source : FFooterSummaries) {
    TdxDBTreeListColumn* column = source.Column;
    if (source.Type == cstCount) column->SetSummaryFooterValue(FSummaryCount, true);
    else if (source.Type == cstAvg && FSummaryCount >= 1)
      column->SetSummaryFooterValue(column->SummaryFooterValue() / FSummaryCount, column->SummaryFooterAssigned());
  }
}

Extended TCustomdxDBGrid::GetGroupSummaryValue(TdxTreeListNode* node) {
  return node ? static_cast<Extended>(GroupRow(node)->Summary().Value) : 0;
}

// ---------------------------------------------------------------------------
// Calculation over the rows as they are.

void TCustomdxDBGrid::RecalculateSummaries(TdxDBGridNode* moved) {
  Updating([&] {
    // Without grouping the root rows are the records themselves, and the footers are all there is
    // to compute.
    if (FGroupColumns.empty()) {
      BeginSummaries();
      for (Integer i = 0; i < Count(); i++) AddRecordSummaries(GroupRow(Items(i)), false);
      FSummaryCount = Count();
      FinishSummaries(false);
      return;
    }
    // Only a record row can change groups; a group row passed in is left where it is.
    if (moved && moved->Count() == 0) {
      // The record goes under the group rows its values belong to.
      TdxTreeListNode* oldParent = moved->Parent();
      // May create group rows for values not seen before. No ungrouped records wait at the root
      // here, so none are skipped.
      TdxTreeListNode* parent = GroupPathOfRow(moved, 0);
      if (parent && parent != oldParent) {
        moved->MoveTo(parent, natAddChild);
        // An emptied former group chain goes.
        TdxTreeListNode* empty = oldParent;
        // Goes up from the group the record left, deleting rows until one still has children. The
        // parent is read before the delete, as the node is gone afterwards.
        while (empty && empty->Count() == 0) {
          TdxTreeListNode* up = empty->Parent();
          delete empty;
          empty = up;
        }
      }
    }
    // Group slots must be empty before the new pass, or the old totals would be added to again.
    ForEachNode([](TdxTreeListNode* node) {
      if (node->Count() > 0) GroupRow(node)->ResetSummaries();
    });
    BeginSummaries();
    ForEachNode([&](TdxTreeListNode* node) {
      if (node->Count() == 0) AddRecordSummaries(GroupRow(node), false);
    });
    FinishSummaries(false);
    // Comes last because counts and averages are not final until FinishSummaries has run.
    SortGroupsBySummary();
  });
}

void TCustomdxDBGrid::SortGroupsBySummary() {
  for (Integer level = 0; level < GroupColumnCount(); level++) {
    TdxDBTreeListColumn* column = GroupColumns(level);
    // Levels not sorted by their summary keep their order. The group column's own sort direction
    // decides between ascending and descending.
    if (column->SortBySummary() && column->Sorted() != csNone)
      SortNodes(level, column->GetIndex(), column->Sorted() == csDown);
  }
}

void TCustomdxDBGrid::ResortNode(TdxTreeListNode* node) {
  auto* record = GroupRow(node);
  // Group rows and null are ignored; the method is meant for a single record.
  if (!record || record->Count() > 0) return;
  if (!FGroupColumns.empty()) RecalculateSummaries(record);
  SortingChanged();
}

void TCustomdxDBGrid::FlattenNodes() {
  // The cached indexes go before the rows move and again afterwards, and the cache is frozen in
  // between so that it is not rebuilt from a half-flattened tree.
  ClearNodeIndexCache();
  const bool frozen = FCacheFrozen;
  FCacheFrozen = true;
  try {
    // A copy is walked because the root list grows while records are lifted into it.
    std::vector<TdxTreeListNode*> tops(FRoots.begin(), FRoots.end());
    std::function<void(TdxTreeListNode*)> lift = [&](TdxTreeListNode* node) {
      if (node->Count() == 0) return;
      // The first child speaks for its siblings: if it has children, this is an outer group and
      // the search goes deeper; if not, the children are records.
      if (node->Items(0)->Count() > 0) {
        for (Integer i = 0; i < node->Count(); i++) lift(node->Items(i));
        return;
      }
      node->MoveChildrenToRoot();
    };
    for (TdxTreeListNode* top : tops) {
      if (top->Count() == 0) continue;
      lift(top);
      // The records have already moved to the root, so only group rows are left to go. Root rows
      // without children were skipped above as records.
      delete top;
    }
  } catch (...) {
    FCacheFrozen = frozen;
    throw;
  }
  FCacheFrozen = frozen;
  ClearNodeIndexCache();
}

// Walks down the group levels, entering the row that matches each value or creating it, and
// returns the innermost one. For France and Lyon with France already there, level 0 finds its row
// and level 1 creates Lyon. Without group columns the result is null.
TdxTreeListNode* TCustomdxDBGrid::GroupPath(Integer rootSkip, const std::function<Variant(Integer)>& valueOf,
                                            const std::function<void(TdxDBGridNode*, Integer)>& fill) {
  TdxTreeListNode* parent = nullptr;
  for (Integer level = 0; level < GroupColumnCount(); level++) {
    Variant value = valueOf(level);
    Integer at = 0;
    // On a match, at is the index of the group row; otherwise it is the place for a new one. The
    // skip applies to the root list alone, where ungrouped records may stand in front.
    if (FindGroupNode(parent, level, value, at, parent ? 0 : rootSkip)) {
      parent = parent ? parent->Items(at) : Items(at);
      continue;
    }
    TdxTreeListNode* before = parent ? parent->Items(at) : Items(at);
    auto* group = GroupRow(parent ? parent->InsertChild(before) : Insert(before));
    // The value and the contents from fill are in place before the row's data is refreshed.
    group->GroupValue = value;
    fill(group, level);
    DoRefreshNodeData(group);
    parent = group;
  }
  return parent;
}

TdxTreeListNode* TCustomdxDBGrid::GroupPathOfRow(TdxDBGridNode* record, Integer rootSkip) {
  // The group values come from the record's stored cells, so grouping does not move the dataset.
  return GroupPath(
      rootSkip, [&](Integer level) { return GetNodeValue(record, GroupColumns(level)->GetIndex()); },
      [&](TdxDBGridNode* group, Integer level) {
        const Integer column = GroupColumns(level)->GetIndex();
        // A new group row takes the key and index of the record that caused it to be created.
        group->KeyValue = record->KeyValue;
        group->RecordIndex = record->RecordIndex;
        // The lists reach just as far as the group column: for column 3 they have 4 entries, the
        // first three empty and the last one filled from the record.
        std::vector<String> texts(static_cast<size_t>(column) + 1);
        std::vector<TdxDBGridCellRecord> cells(texts.size());
        texts.back() = record->Text(column);
        cells.back() = record->ReadCell(column);
        group->SetCells(texts, cells);
      });
}

void TCustomdxDBGrid::RegroupNodes() {
  // If the first row has children the tree is still grouped, and its records are brought back to
  // the root before the new arrangement.
  if (GetFirstNode() && GetFirstNode()->Count() > 0) FlattenNodes();
  if (FGroupColumns.empty()) {
    ForEachNode([&](TdxTreeListNode* node) {
      // Group values left from the former arrangement are cleared, as no row belongs to a group
      // now.
      GroupRow(node)->GroupValue = Null();
      ReselectNode(GroupRow(node), false);
    });
    RecalculateSummaries();
    return;
  }
  // The records wait at the front of the root list; group rows go behind them.
  Integer waiting = Count();
  // With 3 records waiting, the first group row is created at index 3. Attaching the first record
  // shifts it to 2, which equals the new count of waiting records, so the search for groups keeps
  // starting right behind them.
  while (waiting > 0) {
    auto* record = GroupRow(Items(0));
    TdxTreeListNode* parent = GroupPathOfRow(record, waiting);
    record->AttachRootNodeTo(parent, 0);
    waiting--;
  }
  // The rows have changed places, so cached indexes are dropped before the summaries are
  // recalculated.
  ClearNodeIndexCache();
  RecalculateSummaries();
  ResetToFirstNode();
}

void TCustomdxDBGrid::RebuildGrouping() {
  // With loaded rows and an unchanged layout, the regrouping is just marked as pending and the
  // summaries are recalculated, without setting the group columns anew.
  if (FGridOptions.Contains(egoSmartRefresh) && !IsGridMode() && !FLayoutDirty) {
    Updating([&] {
      FRegroupPending = true;
      RecalculateSummaries();
    });
    return;
  }
  // The columns are collected and sorted before any is set again, so the loop does not depend on
  // the column order while group indexes are being assigned.
  std::vector<TdxDBTreeListColumn*> grouped;
  for (Integer i = 0; i < ColumnCount(); i++)
    if (auto* column = DBColumns(i); column && column->GroupIndex() != -1) grouped.push_back(column);
  std::stable_sort(grouped.begin(), grouped.end(),
                   [](TdxDBTreeListColumn* a, TdxDBTreeListColumn* b) { return a->GroupIndex() < b->GroupIndex(); });
  // The old value is restored on both paths, so a nested call leaves the outer one's flag as it
  // was.
  const bool saved = FRegrouping;
  FRegrouping = true;
  try {
    Updating([&] {
      BeginGroupingUpdate();
      try {
        for (TdxDBTreeListColumn* column : grouped) SetColumnGroupIndex(column, column->GroupIndex());
      } catch (...) {
        // The grouping update is closed on an exception too, to keep begin and end paired.
        EndGroupingUpdate();
        throw;
      }
      EndGroupingUpdate();
    });
  } catch (...) {
    FRegrouping = saved;
    throw;
  }
  FRegrouping = saved;
}

// ---------------------------------------------------------------------------
// Texts.

String TCustomdxDBGrid::GetGroupSummaryText(TdxDBGridNode* node) {
  // The row's level picks the group column whose summary and summary group make up the text.
  TdxDBTreeListColumn* column = GroupColumns(node->Level());
  if (!column) return String();
  String text;
  if (column->SummaryType() != cstNone)
    text += FormatSummaryValue(column->SummaryType(), column->SummaryFormat(),
                               SummaryDateType(column->SummaryFieldRef(), column->SummaryType()), false,
                               static_cast<Extended>(node->Summary().Value)) +
            " ";
  TdxDBGridSummaryGroup* group = column->SummaryGroupRef();
  if (!group || group->SummaryItems()->Count() == 0) return text;
  TdxDBGridSummaryItems* items = group->SummaryItems();
  text += group->BeginSummaryText();
  const Integer count = items->Count();
  // A group row that has no item slots yet shows just the opening and closing texts of the summary
  // group.
  if (node->ItemSummaryCount() > 0)
    for (Integer i = 0; i < count; i++) {
      TdxDBGridSummaryItem* item = items->Items(i);
      // Items tied to a column are shown in the row footer under that column, so they are left out
      // of the group row's text.
      if (!item->ColumnName().empty()) continue;
      text += FormatSummaryValue(item->SummaryType(), item->SummaryFormat(),
                                 SummaryDateType(item->Field(), item->SummaryType()), false,
                                 static_cast<Extended>(node->ItemSummary(i, count).Value));
      if (i != count - 1) text += FSummarySeparator;
    }
  return text + group->EndSummaryText();
}

void TCustomdxDBGrid::RebuildRowFooterMap() {
  FRowFooterMap.clear();
  for (TdxDBTreeListColumn* grouped : FGroupColumns) {
    // One list per group level, indexed by column, holding the number of the summary item shown
    // there or -1. If item 1 names column 3, entry 3 holds 1.
    std::vector<Integer> map(static_cast<size_t>(ColumnCount()), -1);
    if (TdxDBGridSummaryGroup* group = FindSummaryGroup(grouped))
      for (Integer i = 0; i < group->SummaryItems()->Count(); i++) {
        TdxTreeListColumn* column = ColumnByName(group->SummaryItems()->Items(i)->ColumnName());
        // When several items name the same column, the first keeps the place.
        if (column && map[static_cast<size_t>(column->GetIndex())] == -1) map[static_cast<size_t>(column->GetIndex())] = i;
      }
    FRowFooterMap.push_back(std::move(map));
  }
}

void TCustomdxDBGrid::UpdateNodeIndexCache() {
  // The footer map is rebuilt whenever the index cache is, so it follows changes of the columns
  // and groups that lead to a new cache.
  TCustomdxDBTreeListControl::UpdateNodeIndexCache();
  RebuildRowFooterMap();
}

bool TCustomdxDBGrid::HasRowFooterAtLevel(Integer level) {
  if (level < 0 || level >= static_cast<Integer>(FRowFooterMap.size())) return false;
  const std::vector<Integer>& map = FRowFooterMap[static_cast<size_t>(level)];
  return std::any_of(map.begin(), map.end(), [](Integer item) { return item >= 0; });
}

bool TCustomdxDBGrid::IsExistRowFooter(TdxTreeListNode* node, Integer column, Integer footerIndex) {
  // The footer index counts among the footers below a row, so it is first turned into the group
  // level it stands for.
  Integer level = GetRowFooterLevel(node, footerIndex);
  if (level < 0 || level >= static_cast<Integer>(FRowFooterMap.size())) return false;
  const std::vector<Integer>& map = FRowFooterMap[static_cast<size_t>(level)];
  return column >= 0 && column < static_cast<Integer>(map.size()) && map[static_cast<size_t>(column)] >= 0;
}

String TCustomdxDBGrid::GetRowFooterText(TdxTreeListNode* node, Integer column, Integer index) {
  // No row or a negative index asks for the grid's own footer, whose text the column supplies.
  if (!node || index < 0) {
    TdxDBTreeListColumn* c = DBColumns(column);
    return c ? c->GetSummaryFooterText() : String();
  }
  // This check also protects the indexing below: past it, the level and column lie inside the map
  // and the entry is a valid item number.
  if (!IsExistRowFooter(node, column, index)) return String();
  const Integer level = GetRowFooterLevel(node, index);
  // The footer may belong to an outer group. From a record at level 2, a footer of level 0 is
  // reached by climbing two parents.
  TdxTreeListNode* group = node;
  while (group && group->Level() > level) group = group->Parent();
  TdxDBGridSummaryGroup* summaries = FindSummaryGroup(GroupColumns(level));
  if (!group || !summaries) return String();
  const Integer item = FRowFooterMap[static_cast<size_t>(level)][static_cast<size_t>(column)];
  TdxDBGridSummaryItem* summary = summaries->SummaryItems()->Items(item);
  auto* row = GroupRow(group);
  // The slots of a group row may not exist yet when it is drawn; the cell then stays empty.
  if (item >= row->ItemSummaryCount()) return String();
  return FormatSummaryValue(summary->SummaryType(), summary->SummaryFormat(),
                            SummaryDateType(summary->Field(), summary->SummaryType()), true,
                            static_cast<Extended>(row->ItemSummary(item, summaries->SummaryItems()->Count()).Value));
}

bool TCustomdxDBGrid::IsExistFooterCell(Integer column) {
  if (TCustomdxDBTreeListControl::IsExistFooterCell(column)) return true;
  TdxDBTreeListColumn* c = DBColumns(column);
  // A column with a footer summary gets a cell even where the inherited check finds none.
  return c && c->SummaryFooterType() != cstNone;
}
