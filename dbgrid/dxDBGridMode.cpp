// The database grid's load modes and its grid mode: the rows are the data
// link's buffer rows, the focused row is the link's active record, and
// scrolling, focusing and the scroll bar move the dataset.
#include "dbgrid/dxDBGrid.h"

#include "platform/Forms.h"
#include "platform/WinApi.h"

#include <algorithm>
#include <cstdlib>

IMPLEMENT_CLASS(TdxDBGridNode, p) {}

bool dxIsEditState(const TDataSet* ds) {
  return ds && (ds->State() == dsEdit || ds->State() == dsInsert || ds->State() == dsSetKey);
}

bool dxSameVariant(const Variant& a, const Variant& b) {
  // Values of different types count as different even where a conversion would make them equal:
  // the integer 5 and the string "5" do not match. A comparison that throws counts as different
  // too, so callers can compare keys without handling exceptions.
  if (VarType(a) != VarType(b)) return false;
  try {
    return a == b;
  } catch (const Exception&) {
    return false;
  }
}

Integer dxCompareVariants(const Variant& a, const Variant& b) {
  switch (VarCompareValue(a, b)) {
    case vrEqual: return 0;
    case vrLessThan: return -1;
    default: return 1;
  }
}

namespace {

// Where the thumb of a window's bar is being dragged, or stands.
Integer ThumbTrackPos(HWND window, int bar) {
  SCROLLINFO si;
  si.fMask = SIF_ALL;
  GetScrollInfo(window, bar, &si);
  return si.nTrackPos;
}

}  // namespace

// ---------------------------------------------------------------------------
// Load modes.

bool TCustomdxDBGrid::CanBufferRecords() const {
  if (FGridOptions.Contains(egoLoadAllRecords)) return false;
  return !(FDataLink && FDataLink->Active() && !FGroupColumns.empty());
}

bool TCustomdxDBGrid::IsGridMode() const { return CanBufferRecords() && !FPartialLoad; }

bool TCustomdxDBGrid::IsPartialLoadMode() const { return CanBufferRecords() && FPartialLoad; }

bool TCustomdxDBGrid::IsLoadAllMode() const { return !CanBufferRecords(); }

bool TCustomdxDBGrid::IsSmartReload() const {
  return FGridOptions.Contains(egoSmartReload) && FRegroupPending && !IsGridMode();
}

bool TCustomdxDBGrid::IsSmartRefresh() {
  TDataSet* ds = FDataLink->DataSet();
  if (!FGridOptions.Contains(egoSmartRefresh) || FLayoutDirty || !FDataLink->Active() || !ds) return false;
  // At either end of the dataset, in partial load mode, or when a grouped grid has a lone top row
  // without children, the answer is no, and DataSetChanged reads the rows again through
  // ReloadNodes instead of refreshing one record.
  if (ds->Bof() || ds->Eof() || IsPartialLoadMode()) return false;
  return !(Count() == 1 && !FGroupColumns.empty() && Items(0)->Count() == 0);
}

Integer TCustomdxDBGrid::GetVisibleRowCapacity() {
  TdxTreeListViewInfo info;
  CalcRectInfo(info);
  // The row height is kept at 1 or more so that the division cannot fail. The added row covers a
  // partly visible one: an area of 105 with rows of 20 gives 6, and so does an area of 100.
  Integer rowHeight = std::max<Integer>(DefaultRowHeight(), 1);
  return (info.RowsRect.Bottom - info.RowsRect.Top) / rowHeight + 1;
}

bool TCustomdxDBGrid::HasVariableRowHeights() { return IsRowAutoHeight() || (IsShowPreview() && IsAutoCalcPreviewLines()); }

Integer TCustomdxDBGrid::GridRowHeight() { return GetNodeHeight(FocusedNode(), DefaultRowHeight(), false); }

// ---------------------------------------------------------------------------
// Rows over the buffer.

TdxTreeListNode* TCustomdxDBGrid::CreateNode() { return TdxDBGridNode::NewStored(this); }

void TCustomdxDBGrid::SyncGridRows() {
  // In grid mode there is one row for each record in the link's buffer, which lets a node's
  // Index() serve as its buffer row. In the other modes the wanted number is the present one, and
  // nothing happens.
  Integer want = IsGridMode() && FDataLink->Active() ? FDataLink->RecordCount() : Count();
  if (want == Count()) return;
  // Rows come and go quietly: the caller repaints what it shows.
  FLockUpdate++;
  try {
    while (Count() < want) Add();
    while (Count() > want) delete Items(Count() - 1);
  } catch (...) {
    FLockUpdate--;
    throw;
  }
  FLockUpdate--;
  ClearNodeIndexCache();
  UpdateNodeIndexCache();
}

// Makes the node's buffer row the link's active record for the length of the read, then puts the
// old one back, also when the read throws. For a null or child node, a closed link or a row
// outside the buffer it returns false without calling read, so callers set their default result
// beforehand.
bool TCustomdxDBGrid::WithRowActive(TdxTreeListNode* node, const std::function<void()>& read) {
  if (!node || node->Parent() || !FDataLink->Active()) return false;
  Integer row = node->Index();
  if (row < 0 || row >= FDataLink->RecordCount()) return false;
  Integer saved = FDataLink->ActiveRecord();
  if (row == saved) {
    read();
    return true;
  }
  FDataLink->SetActiveRecord(row);
  try {
    read();
  } catch (...) {
    FDataLink->SetActiveRecord(saved);
    throw;
  }
  FDataLink->SetActiveRecord(saved);
  return true;
}

void TCustomdxDBGrid::BeginDataAccess(TdxTreeListNode* node) {
  // Calls may nest, and only the outermost one saves the active record. In Begin, Begin, End, End
  // the lock goes 1, 2, 1, 0: the first call saves and the last restores. The counter rises in
  // every mode, so each call needs its EndDataAccess.
  if (FDataAccessLock++ > 0 || !IsGridMode() || !FDataLink->Active()) return;
  FSavedActiveRecord = FDataLink->ActiveRecord();
  if (node && !node->Parent() && node->Index() < FDataLink->RecordCount()) FDataLink->SetActiveRecord(node->Index());
}

void TCustomdxDBGrid::EndDataAccess(TdxTreeListNode* node) {
  // The test for 0 comes first so that an unmatched call cannot push the counter below zero.
  if (FDataAccessLock == 0 || --FDataAccessLock > 0 || !IsGridMode() || !FDataLink->Active()) return;
  FDataLink->SetActiveRecord(FSavedActiveRecord);
}

String TCustomdxDBGrid::GetNodeString(TdxTreeListNode* node, Integer column) {
  if (!IsGridMode()) return GetLoadedNodeString(node, column);
  TdxDBTreeListColumn* c = DBColumns(column);
  String text;
  if (!c) return text;
  WithRowActive(node, [&] {
    text = c->GetFieldText();
    // The handler runs while the row's record is still active, so field values it reads belong to
    // the row being drawn and not to the focused one.
    c->OnGetText(c, node, text);
  });
  return text;
}

String TCustomdxDBGrid::GetCellText(TdxTreeListNode* node, Integer column) {
  String text = GetNodeString(node, column);
  TdxDBTreeListColumn* c = DBColumns(column);
  // Group rows show their text as it stands; the column's display conversions are applied to
  // record rows.
  if (!c || (node && IsGroupNode(node))) return text;
  return c->GetDisplayText(c->GetCellDisplayText(node, text));
}

Variant TCustomdxDBGrid::GetNodeValue(TdxTreeListNode* node, Integer column) {
  if (!IsGridMode()) {
    auto* row = static_cast<TdxDBGridNode*>(node);
    if (!row) return Null();
    // A row with children is a group row and answers with its group value. A record row without a
    // stored value for the column gives its text, so the result may be a string whatever the
    // field's type.
    if (row->Count() > 0) return row->GroupValue;
    if (row->HasCellValue(column)) return row->CellValue(column);
    return Variant(row->Text(column));
  }
  TdxDBTreeListColumn* c = DBColumns(column);
  Variant value = Null();
  if (c && c->Field()) WithRowActive(node, [&] { value = c->Field()->Value(); });
  return value;
}

String TCustomdxDBGrid::GetPreviewText(TdxTreeListNode* node) {
  String text;
  if (IsGridMode()) {
    if (TField* field = FPreviewField) {
      WithRowActive(node, [&] { text = field->OnGetText.Assigned() ? field->DisplayText() : field->AsString(); });
      // The limit counts the text before the dots: with a maximum of 10, a text of 25 characters
      // becomes 10 characters plus "...", 13 in all. This cut is made for grid mode rows only; the
      // text of loaded rows is taken as their node gives it.
      if (FPreviewMaxLength > 0 && static_cast<Integer>(text.size()) > FPreviewMaxLength)
        text = text.substr(0, static_cast<size_t>(FPreviewMaxLength)) + "...";
    }
  } else if (node) {
    text = static_cast<TdxDBGridNode*>(node)->PreviewText();
  }
  // The handler is called in both modes, even with an empty text or no node, and has the last word
  // on the result.
  OnGetPreviewText(this, node, text);
  return text;
}

String TCustomdxDBGrid::GetCellHintText(TdxTreeListNode* node, Integer column) {
  return FocusedNode() && IsNewItemRowActive() ? GetCellText(FocusedNode(), column) : String();
}

bool TCustomdxDBGrid::IsNewItemRowActive() {
  TDataSet* ds = FDataLink->DataSet();
  return TCustomdxDBTreeListControl::IsNewItemRowActive() && FocusedNode() && FDataLink->Active() && ds &&
         ds->State() == dsInsert;
}

bool TCustomdxDBGrid::GetEditReadOnly() {
  if (TCustomdxDBTreeListControl::GetEditReadOnly()) return true;
  TDataSet* ds = FDataLink->DataSet();
  // Bof and Eof together mean an empty dataset. There is no record to edit then, so typing is
  // allowed only where the grid may insert one.
  return FDataLink->Active() && ds && ds->Bof() && ds->Eof() && !FGridOptions.Contains(egoCanInsert);
}

String TCustomdxDBGrid::FocusedFieldEditText() {
  TField* field = FDataLink->Active() ? FocusedField() : nullptr;
  Integer a = FocusedAbsoluteColumn();
  TdxDBTreeListColumn* c = a >= 0 ? DBColumns(a) : nullptr;
  return field && c ? c->GetFieldEditText(field) : String();
}

String TCustomdxDBGrid::GetEditText() {
  // The text handed to the editor is remembered so that SyncFocusedNode can tell when the field's
  // value has changed beneath an open editor.
  FLastEditText = FocusedFieldEditText();
  return FLastEditText;
}

Integer TCustomdxDBGrid::GetIndicatorImage(TdxTreeListNode* node, bool selected) {
  if (node && node == FocusedNode()) {
    TDataSet* ds = FDataLink->Active() ? FDataLink->DataSet() : nullptr;
    // The dataset's state goes before the selection: a focused row that is both selected and being
    // edited gets image 2, not 5.
    if (ds && ds->State() == dsEdit) return 2;
    if (ds && ds->State() == dsInsert) return 3;
    return selected && IsMultiSelect() ? 5 : 1;
  }
  return selected ? 4 : 0;
}

TField* TCustomdxDBGrid::FocusedField() {
  Integer a = FocusedAbsoluteColumn();
  TdxDBTreeListColumn* c = a >= 0 && a < ColumnCount() ? DBColumns(a) : nullptr;
  return c ? c->Field() : nullptr;
}

void TCustomdxDBGrid::FocusColumnByField(TField* field) {
  if (!field) return;
  for (Integer i = 0; i < VisibleColumnCount(); i++)
    if (auto* c = dynamic_cast<TdxDBTreeListColumn*>(VisibleColumns(i)); c && c->Field() == field) {
      SetFocusedColumn(i);
      return;
    }
}

// The rows in grid mode are only a window on the dataset, so its Bof and Eof decide whether the
// ends are reached, whichever node is asked about.
bool TCustomdxDBGrid::IsFirstNode(TdxTreeListNode* node) {
  if (IsGridMode() && FDataLink->Active()) return FDataLink->DataSet()->Bof();
  return TCustomdxDBTreeListControl::IsFirstNode(node);
}

bool TCustomdxDBGrid::IsLastVisibleNode(TdxTreeListNode* node) {
  if (IsGridMode() && FDataLink->Active()) return FDataLink->DataSet()->Eof();
  return TCustomdxDBTreeListControl::IsLastVisibleNode(node);
}

// A grid mode row shows another record whenever the buffer scrolls, so a height kept with the node
// could belong to a record that has moved on.
bool TCustomdxDBGrid::UseCachedNodeHeight() { return TCustomdxDBTreeListControl::UseCachedNodeHeight() && !IsGridMode(); }

bool TCustomdxDBGrid::KeepScrollBars() {
  return TCustomdxDBTreeListControl::KeepScrollBars() || (IsGridMode() && HasVertScrollBar());
}

bool TCustomdxDBGrid::IsDragScroll() {
  // Scrolling in grid mode moves the dataset, which would end a pending edit, so dragging does not
  // scroll while a record is being edited.
  return TCustomdxDBTreeListControl::IsDragScroll() && !dxIsEditState(FDataLink->DataSet());
}

void TCustomdxDBGrid::LayoutCalculated() {
  TCustomdxDBTreeListControl::LayoutCalculated();
  TDataSet* ds = FDataLink->DataSet();
  if (FDataLink->Active() && ds) {
    FKeyFieldRef = FKeyField.empty() ? nullptr : ds->FindField(FKeyField);
    // A field on its way out may still be found by name. Keeping it would leave FKeyFieldRef
    // pointing at a destroyed object.
    if (FKeyFieldRef && static_cast<TComponent*>(FKeyFieldRef) == FFreeingField) FKeyFieldRef = nullptr;
  }
  SyncGridRows();
}

// ---------------------------------------------------------------------------
// Row counts and the scroll bars.

Integer TCustomdxDBGrid::GetVisibleRowCount() {
  return IsGridMode() ? FFullVisibleRowCount : TCustomdxDBTreeListControl::GetVisibleRowCount();
}

void TCustomdxDBGrid::CalcVisibleRowCounts() {
  if (FRowCountsFresh) return;
  TCustomdxDBTreeListControl::CalcVisibleRowCounts();
  if (!IsGridMode() || !FDataLink->Active()) return;
  Integer height = GetRowsRect().Height();
  if (!HasVariableRowHeights()) {
    // Only whole rows hold records: a strip below the last one stays empty.
    Integer rowHeight = std::max<Integer>(GridRowHeight(), 1);
    // With an area of 105 and rows of 20, five rows fit whole, so the buffer holds 5 records,
    // while FVisibleRowCount is 6 because the remaining strip of 5 counts as a row. Both counts
    // stay at 1 or more, even in an area lower than a row.
    Integer fully = height / rowHeight;
    FFullVisibleRowCount = std::max<Integer>(fully, 1);
    FVisibleRowCount = std::max<Integer>(fully + (height % rowHeight ? 1 : 0), 1);
    FDataLink->SetBufferCount(FFullVisibleRowCount);
    return;
  }
  // Rows as high as their records: the rows kept that still fit whole stay,
  // then the buffer grows a record at a time until a row would not fit whole.
  // Heights are not cached in grid mode, so each row's is taken once here.
  Integer used = 0, fully = 0;
  bool cut = false;
  BeginUpdate();
  try {
    if (Count() == 0 && FDataLink->RecordCount() > 0) Add();
    for (Integer i = 0; i < Count(); i++) {
      Integer h = GetNodeHeight(Items(i), DefaultRowHeight(), false);
      // With an area of 100 and kept rows of 40, 30 and 50, the third would reach 120. It and the
      // rows after it are deleted, leaving two whole rows and a visible count of 3.
      if (used + h > height) {
        // A first row higher than the area still shows.
        while (Count() > std::max<Integer>(i, 1)) delete Items(Count() - 1);
        cut = true;
        break;
      }
      used += h;
      fully++;
    }
    while (!cut) {
      FDataLink->SetBufferCount(Count() + 1);
      // The link was asked for one record more than there are rows. If it holds fewer than asked,
      // the dataset has no further record to show and the growing ends.
      if (FDataLink->RecordCount() < FDataLink->BufferCount()) break;
      // The row has to exist before it can be measured, since its height may depend on texts read
      // through its index in the buffer. One that does not fit is deleted again.
      TdxTreeListNode* node = Add();
      Integer h = GetNodeHeight(node, DefaultRowHeight(), false);
      if (used + h > height) {
        delete node;
        cut = true;
        break;
      }
      used += h;
      fully++;
    }
    // The last attempt may have asked for a record that got no row, so the buffer is set back to
    // the rows kept, or to 1 when there are none.
    FDataLink->SetBufferCount(std::max<Integer>(Count(), 1));
  } catch (...) {
    UnlockUpdate();
    throw;
  }
  UnlockUpdate();
  UpdateNodeIndexCache();
  FFullVisibleRowCount = std::max<Integer>(fully, 1);
  FVisibleRowCount = std::max<Integer>(fully + (cut ? 1 : 0), 1);
}

void TCustomdxDBGrid::GetVScrollInfo(Integer& min, Integer& max, Integer& page, Integer& pos) {
  if (!IsGridMode()) {
    TCustomdxDBTreeListControl::GetVScrollInfo(min, max, page, pos);
    return;
  }
  min = 0;
  max = 4;
  page = 0;
  if (!HandleAllocated()) return;
  // The position stays where the bar has it unless the record number says otherwise.
  pos = GetScrollPos(Handle(), SB_VERT);
  TDataSet* ds = FDataLink->DataSet();
  if (!FDataLink->Active() || !ds) return;
  if (ds->IsSequenced()) {
    min = 1;
    page = FFullVisibleRowCount;
    // Windows lets the thumb go no further than max - page + 1. With 100 records and a page of 10,
    // max is 109 and the last thumb position is 100, the number of the last record.
    max = ds->RecordCount() + page - 1;
    TDataSetState state = ds->State();
    // The record number is asked for in these states only. If it is -1 or reading it throws, the
    // position read from the bar stays.
    if (state == dsInactive || state == dsBrowse || state == dsEdit) {
      try {
        Integer n = ds->RecNo();
        if (n != -1) pos = n;
      } catch (const Exception&) {
      }
    }
    return;
  }
  // Without record numbers the thumb rests at 0, 2 or 4. Bof is tested first, so an empty dataset
  // shows the thumb at the top.
  pos = ds->Bof() ? 0 : ds->Eof() ? 4 : 2;
}

void TCustomdxDBGrid::UpdateScrollBars() {
  // Work done below can lead back here, as SyncFocusedNode does with loaded rows; a nested call
  // returns at once and leaves the job to the outer one.
  if (FUpdatingScrollBars) return;
  FUpdatingScrollBars = true;
  try {
    if (IsGridMode()) {
      // The order counts: the row counts set the size of the buffer, SyncGridRows then makes a row
      // for each record in it, and only then can the focus go to the row of the active record.
      if (FDataLink->Active()) CalcVisibleRowCounts();
      // The bars below ask for the counts again: they stand until the bars are written.
      FRowCountsFresh = FDataLink->Active();
      SyncGridRows();
      if (FDataLink->Active()) {
        // The editor belongs to the record it was opened on. Code that knows the rows have changed
        // sets FShownActiveRecord to -1, which no active record matches, to force the close here.
        if (FDataLink->ActiveRecord() != FShownActiveRecord) CloseEditor();
        FShownActiveRecord = FDataLink->ActiveRecord();
        if (TopNode() != GetFirstNode()) ChangeTopVisibleNode(GetFirstNode());
        SyncFocusedNode();
      }
    } else if (FDataLink->Active()) {
      // Loaded rows do not depend on the link's buffer for display, so one record, the current
      // one, is enough.
      FDataLink->SetBufferCount(1);
    }
    TCustomdxDBTreeListControl::UpdateScrollBars();
  } catch (...) {
    FUpdatingScrollBars = false;
    FRowCountsFresh = false;
    throw;
  }
  FUpdatingScrollBars = false;
  FRowCountsFresh = false;
}

// ---------------------------------------------------------------------------
// Focus.

bool TCustomdxDBGrid::FocusNode(TdxTreeListNode* node) {
  if (!node) return false;
  // Setting the focus can run handlers and reloads that delete the node. DeletingNode takes a
  // deleted node off FFocusGuard, so finding it there afterwards proves it still exists. The
  // pointer itself must not be followed before that check.
  if (ListIndexOf(FFocusGuard, node) < 0) FFocusGuard.push_back(node);
  node->SetFocused(true);
  return ListIndexOf(FFocusGuard, node) >= 0;
}

void TCustomdxDBGrid::DeletingNode(TdxTreeListNode* node, TdxTreeListNode* prior, bool relayout, bool isLast,
                                   TdxTreeListNode* next) {
  TCustomdxDBTreeListControl::DeletingNode(node, prior, relayout, isLast, next);
  std::erase(FFocusGuard, node);
  if (FEditNode == node) FEditNode = nullptr;
}

void TCustomdxDBGrid::SetFocusedRowIndex(Integer index) {
  if (IsGridMode()) {
    TDataSet* ds = FDataLink->DataSet();
    // Staying on the row is no move: it would post or give up the row's edit
    // (an untouched new record, a query's example row).
    const Integer distance = index - FocusedVisibleIndex();
    // The index may lie outside the buffered rows: with row 4 focused, asking for row 5 moves the
    // dataset by 1 even if row 4 is the last one shown, and the buffer scrolls.
    if (Count() > 0 && FDataLink->Active() && ds && distance != 0) ds->MoveBy(distance);
    return;
  }
  Integer count = GetVisibleNodeCount();
  if (count == 0) return;
  index = std::clamp<Integer>(index, 0, count - 1);
  if (index == FocusedVisibleIndex() && FocusedNode()) return;
  // The column last used on a record row is taken up again, so passing over group rows does not
  // lose it. When it is 0 or not set yet, the present column is kept.
  SetFocusedNodeAndColumn(GetNodeAtVisibleIndex(index), FLastRecordColumn > 0 ? FLastRecordColumn : FocusedColumn(),
                          true);
}

void TCustomdxDBGrid::SetFocusedNodeAndColumn(TdxTreeListNode* node, Integer column, bool makeVisible) {
  if (!node) return;
  if (ListIndexOf(FFocusGuard, node) < 0) FFocusGuard.push_back(node);
  // FSyncing is set while the focus follows the dataset. Moving the dataset again from here would
  // turn one move into a loop, so this part is for moves that start in the grid.
  if (!FSyncing) {
    // The column first, on the row that has the focus now.
    if (FocusedNode()) TCustomdxDBTreeListControl::SetFocusedNodeAndColumn(FocusedNode(), column, makeVisible);
    if (IsGridMode()) {
      // The dataset moves; its news bring the focus to the row of its record.
      if (!node->Parent()) SetFocusedRowIndex(node->Index());
      node = FocusedNode();
    } else if (!FInDataSetChanged && !MoveToFocusedRecord(node)) {
      return;
    }
  }
  // Moving the dataset can delete rows or refuse the move. In both cases the node is no longer on
  // the guard list and the focus is left alone.
  if (node && ListIndexOf(FFocusGuard, node) >= 0)
    TCustomdxDBTreeListControl::SetFocusedNodeAndColumn(node, column, makeVisible);
  if (FLastRecordColumn == -1) FLastRecordColumn = 0;
  if (FocusedNode() && FocusedNode()->Count() == 0) FLastRecordColumn = FocusedColumn();
}

bool TCustomdxDBGrid::MoveToFocusedRecord(TdxTreeListNode*& node) {
  TDataSet* ds = FDataLink->DataSet();
  // Without navigation, or without an open dataset, the focus moves among the rows and the dataset
  // stays where it is.
  if (!ds || !FDataLink->Active() || !FGridOptions.Contains(egoCanNavigation)) return true;
  // Focusing the row of the record being inserted is no departure from it, so this case does not
  // post.
  if (dxIsEditState(ds) && !(ds->State() == dsInsert && node == FEditNode) && FKeyFieldRef &&
      FGridOptions.Contains(egoCanNavigation) && !FLoading) {
    // The edited record is posted first. A record whose key the edit changed
    // keeps the focus on its row; otherwise the row asked for, found again
    // by its key when the post read the rows again.
    const Variant wanted = static_cast<TdxDBGridNode*>(node)->KeyValue;
    // These copies are taken before CheckBrowseMode because the post can delete the node, and
    // DataSetChanged clears FEditNode once the insert is over.
    const Variant before = FEditNode ? FEditKey : Variant(Null());
    const bool hadKey = FEditNode != nullptr;
    ds->CheckBrowseMode();
    // If the key was 5 before the edit and is 9 after the post, the focus goes to the row with key
    // 9. Returning false stops the caller from focusing the row first asked for.
    if (hadKey && !dxSameVariant(FKeyFieldRef->Value(), before)) {
      std::erase(FFocusGuard, node);
      FocusNodeByKey();
      return false;
    }
    if (ListIndexOf(FFocusGuard, node) < 0) {
      node = nullptr;
      // The post read the rows again and the old node is gone. The first row without children that
      // has the wanted key takes its place, and it must join the guard list to be focused.
      ForEachNode([&](TdxTreeListNode* n) {
        if (!node && n->Count() == 0 && dxSameVariant(static_cast<TdxDBGridNode*>(n)->KeyValue, wanted)) node = n;
      });
      if (!node) return false;
      FFocusGuard.push_back(node);
    }
  }
  auto* target = static_cast<TdxDBGridNode*>(node);
  // With either option the target's key is handed over for the move. Otherwise no key is given,
  // and the record arrived at is compared with the row's key below.
  if (FGridOptions.Contains(egoUseLocate) || FGridOptions.Contains(egoSmartRefresh))
    return MoveDataSetToNode(FocusedNode(), node, true, target->KeyValue);
  if (!MoveDataSetToNode(FocusedNode(), node, false, Null())) return false;
  // The node may have been deleted during the move, so this check has to come before
  // target->KeyValue is read.
  if (ListIndexOf(FFocusGuard, node) < 0) return false;
  if (FKeyFieldRef && !dxSameVariant(FKeyFieldRef->Value(), target->KeyValue)) {
    std::erase(FFocusGuard, node);
    return false;
  }
  return true;
}

void TCustomdxDBGrid::SyncFocusedNode() {
  bool saved = FSyncing;
  FSyncing = true;
  try {
    TDataSet* ds = FDataLink->DataSet();
    if (FDataLink->Active() && ds && !IsLoading()) {
      if (IsGridMode()) {
        // A node's index equals its buffer row, so the active record's number is the index of the
        // row to focus.
        TdxTreeListNode* node = Items(FDataLink->ActiveRecord());
        if (node && node != FocusedNode()) {
          HideEditor();
          SetFocusedNodeAndColumn(node, FocusedColumn(), false);
        }
      } else {
        if (!HandleAllocated() && Parent()) HandleNeeded();
        // During DataSetChanged the focus is left to that method, which sets it after the rows
        // have been read again.
        if (!FInDataSetChanged) FocusNodeByKey();
        UpdateScrollBars();
      }
      // The editor follows a value that changed under it.
      if (State() == tlsEditing && FocusedField() && FocusedFieldEditText() != FLastEditText) ReshowEditor();
    }
  } catch (...) {
    FSyncing = saved;
    throw;
  }
  FSyncing = saved;
}

void TCustomdxDBGrid::ReshowEditor() {
  if (State() != tlsEditing) return;
  FEditedColumn = -1;
  FEditedNode = nullptr;
  ShowEditor(false);
}

// ---------------------------------------------------------------------------
// The link's news.

void TCustomdxDBGrid::DataLinkActiveChanged(bool active) {
  TDataSet* ds = FDataLink->DataSet();
  // The key field is looked up before the early return below, so that a pointer into a closed
  // dataset is not kept even while the grid is loading or being destroyed.
  FKeyFieldRef = active && ds && !FKeyField.empty() ? ds->FindField(FKeyField) : nullptr;
  if (FKeyFieldRef && static_cast<TComponent*>(FKeyFieldRef) == FFreeingField) FKeyFieldRef = nullptr;
  if (FLoading || IsLoading() || IsDestroying()) return;
  if (!active) HideEditor();
  FShownActiveRecord = -1;
  RebuildNodes();
}

void TCustomdxDBGrid::RebuildNodes() {
  Updating([&] {
    HideEditor();
    // A smart reload keeps the present nodes for ReloadAllNodes to work with; any other rebuild
    // starts from none.
    if (!IsSmartReload()) ClearNodes();
    ClearSelection();
    FDataLink->ClearFieldMap();
    if (FDataLink->Active()) RebuildFieldIndexMap();
    for (Integer i = 0; i < ColumnCount(); i++)
      if (auto* column = DBColumns(i)) column->SetFieldName(column->FieldName());
    ReloadAllNodes();
    OnReloadGroupList(this);
    // Loaded rows show the dataset where it stands.
    if (!IsGridMode()) FocusNodeByKey();
  });
}

void TCustomdxDBGrid::TakeChangeState(Variant& key, Integer& level, bool& selected) {
  TdxTreeListNode* node = FocusedNode();
  key = FKeyFieldRef && FDataLink->Active() ? FKeyFieldRef->Value() : Null();
  // The level tells a group row from a record row when the dataset stands on the same key for
  // both; -1 means that no row is focused.
  level = node ? node->Level() : -1;
  selected = node && node->Selected();
}

void TCustomdxDBGrid::CheckChangeNodeEx() {
  Variant key;
  Integer level = -1;
  bool selected = false;
  TakeChangeState(key, level, selected);
  if (dxSameVariant(key, FChangeKey) && level == FChangeLevel && selected == FChangeSelected) return;
  // The new state is stored before the handler runs, so a handler that causes another check does
  // not get the same change reported twice.
  FChangeKey = key;
  FChangeLevel = level;
  FChangeSelected = selected;
  DoChangeNodeEx();
}

void TCustomdxDBGrid::BeginSelectionUpdate() {
  // The lock is tested before the base call here and after it in EndSelectionUpdate, so of nested
  // pairs only the outermost takes the state and compares it.
  if (OnChangeNodeEx.Assigned() && !IsUpdateLocked() && FSelectionLock == 0)
    TakeChangeState(FChangeKey, FChangeLevel, FChangeSelected);
  TCustomdxDBTreeListControl::BeginSelectionUpdate();
}

void TCustomdxDBGrid::EndSelectionUpdate() {
  TCustomdxDBTreeListControl::EndSelectionUpdate();
  if (OnChangeNodeEx.Assigned() && !IsUpdateLocked() && FSelectionLock == 0 && !IsDestroying()) CheckChangeNodeEx();
}

void TCustomdxDBGrid::DataSetChanged() {
  if (FSelectionLock == 0 && OnChangeNodeEx.Assigned()) CheckChangeNodeEx();
  TDataSet* ds = FDataLink->DataSet();
  if (!IsGridMode() && IsSmartRefresh() && !FLoading && !FSkipSmartRefresh) {
    bool saved = FInDataSetChanged;
    FInDataSetChanged = true;
    try {
      RefreshCurrentRecord();
    } catch (...) {
      FInDataSetChanged = saved;
      throw;
    }
    FInDataSetChanged = saved;
  }
  // The change that ends a locate sets this, and the next change then goes without the refresh of
  // the current record above.
  FSkipSmartRefresh = FLocating && !FLoading;
  if (!ds || ds->State() != dsInsert) FEditNode = nullptr;
  // This change comes from the grid's own search in the dataset, not from new data, so the flag is
  // used up and the rows stay.
  if (FLocating) {
    FLocating = false;
    return;
  }
  if (FLoading) return;
  if (IsLoadAllMode())
    for (TCustomdxDBGrid* other : LiveGrids())
      if (other != this && other->FDataLink->DataSet() == ds && (other->FLoading || other->FLocating)) {
        DataLinkScrolled(0);
        return;
      }
  if (IsGridMode()) {
    UpdateScrollBars();
    if (!HandleAllocated()) return;
    ReshowEditor();
    if (ds && ds->State() == dsInsert && FGridOptions.Contains(egoResetColumnFocus)) SetFocusedColumn(0);
    ValidateRect(Handle(), nullptr);
    Invalidate();
    return;
  }
  // Editing or setting a search key adds and removes no rows, so the loaded ones stand until the
  // record is posted or cancelled.
  if (!ds || ds->State() == dsEdit || ds->State() == dsSetKey) return;
  if (ds->State() == dsInsert) {
    InsertRecordNode(ds->Eof());
    if (FGridOptions.Contains(egoResetColumnFocus)) SetFocusedColumn(0);
    return;
  }
  bool saved = FInDataSetChanged;
  // While this flag is set, focusing a row does not move the dataset, which already stands on the
  // right record. The old value is restored rather than false because calls can nest.
  FInDataSetChanged = true;
  try {
    if (!IsSmartRefresh()) ReloadNodes();
    if (!FMovingDataSet) FocusNodeByKey();
  } catch (...) {
    FInDataSetChanged = saved;
    throw;
  }
  FInDataSetChanged = saved;
}

void TCustomdxDBGrid::UpdateData() { HideEditor(); }

void TCustomdxDBGrid::DataLinkScrolled(Integer distance) {
  if (IsGridMode()) GridRowsScrolled(distance);
  else LoadedRowsScrolled(distance);
  // Moved from elsewhere (a navigator, the program): the selection is the new record alone.
  if (IsMultiSelect() && !FLoading && FDataLink->Active() && !IsFocusInside()) SyncSelectionToFocus();
}

void TCustomdxDBGrid::GridRowsScrolled(Integer distance) {
  // Rows that moved put another record under the editor, even on the same row.
  if (distance != 0) FShownActiveRecord = -1;
  if (!HandleAllocated() || HasVariableRowHeights()) {
    UpdateScrollBars();
    Invalidate();
    return;
  }
  // The old rectangle has to be taken before UpdateScrollBars, which moves the focus to the row of
  // the new active record.
  TRect oldFocus = GetNodeRowRect(FocusedNode());
  UpdateScrollBars();
  TRect newFocus = GetNodeRowRect(FocusedNode());
  InvalidateRect(oldFocus);
  InvalidateRect(newFocus);
  if (distance == 0) return;
  // When the rows move further than a full page, nothing on the screen can be reused and all of it
  // is painted again.
  if (std::abs(distance) > FFullVisibleRowCount) {
    Invalidate();
    return;
  }
  // Drag marks are drawn on the window, and scrolling would carry their pixels along. They are
  // hidden first and shown again afterwards, also when an exception passes through.
  HideDragFeedback();
  try {
    // Only whole rows hold records: the strip below the last one must not move
    // up into a row, nor a row down into it.
    TRect rows = GetRowsRect();
    // With rows of 20 in an area of 105, only the upper 100 are scrolled. A distance of -1 moves
    // them up by 20, and SW_INVALIDATE has the uncovered row painted.
    rows.Bottom = std::min(rows.Bottom, rows.Top + FFullVisibleRowCount * GridRowHeight());
    ScrollWindowEx(Handle(), 0, distance * GridRowHeight(), &rows, &rows, nullptr, nullptr, SW_INVALIDATE);
  } catch (...) {
    ShowDragFeedback();
    throw;
  }
  ShowDragFeedback();
}

// ---------------------------------------------------------------------------
// Messages.

bool TCustomdxDBGrid::TakeFocusForScroll() {
  // Turning the wheel scrolls without taking the focus. Otherwise the grid asks for it, and a
  // false result, when the focus did not arrive, makes the scroll handlers give up.
  if (FWheeling || !CanFocus() || ComponentState().Contains(csDesigning)) return true;
  SetFocus();
  return IsFocusInside();
}

void TCustomdxDBGrid::WMVScroll(TMessage& message) {
  if (!TakeFocusForScroll()) return;
  if (!IsGridMode()) {
    Message277(message);
    return;
  }
  TDataSet* ds = FDataLink->DataSet();
  if (!FDataLink->Active() || !ds) return;
  HideEditor();
  Integer page = GetVisibleRowCount();
  switch (LOWORD(message.WParam)) {
    // The dataset goes one record beyond the rows shown, wherever the focus is. With 5 rows and
    // row 3 active, line up moves by -4 to just above row 0, and line down by 2 to just below row
    // 4.
    case SB_LINEUP: ds->MoveBy(-(FDataLink->ActiveRecord() + 1)); break;
    case SB_LINEDOWN: ds->MoveBy(FDataLink->RecordCount() - FDataLink->ActiveRecord()); break;
    case SB_PAGEUP: ds->MoveBy(-page); break;
    case SB_PAGEDOWN: ds->MoveBy(page); break;
    // The dataset moves when the thumb is released; the messages sent during the drag fall to the
    // default branch. Without record numbers, position 2, the middle, moves nothing.
    case SB_THUMBPOSITION: {
      Integer p = ThumbTrackPos(Handle(), SB_VERT);
      if (ds->IsSequenced()) {
        if (p <= 1) ds->First();
        else if (p >= ds->RecordCount()) ds->Last();
        else ds->SetRecNo(p);
      } else {
        // The five positions of a dataset without record numbers.
        switch (p) {
          case 0: ds->First(); break;
          case 1: ds->MoveBy(-page); break;
          case 3: ds->MoveBy(page); break;
          case 4: ds->Last(); break;
          default: break;
        }
      }
      break;
    }
    case SB_TOP: ds->First(); break;
    case SB_BOTTOM: ds->Last(); break;
    default: break;
  }
}

void TCustomdxDBGrid::WMHScroll(TMessage& message) {
  if (!TakeFocusForScroll() || GetVisibleColumnCount() == 0) return;
  Integer code = LOWORD(message.WParam);
  if (code != SB_LINELEFT && code != SB_LINERIGHT && code != SB_THUMBPOSITION && code != SB_THUMBTRACK) {
    Message276(message);
    return;
  }
  // Where each column of the scrolling bands' first header rows starts.
  std::vector<Integer> starts;
  Integer bands = GetVisibleBandCount(), fixedLeft = GetLeftFixedBandIndex(), fixedRight = GetRightFixedBandIndex();
  // Only the bands between the fixed left and the fixed right one scroll, so the starts of their
  // columns are the only stops.
  for (Integer b = fixedLeft >= 0 ? fixedLeft + 1 : 0; b < (fixedRight >= 0 ? fixedRight : bands); b++) {
    Integer x = GetBandOffset(b);
    for (Integer c = 0; c < GetRowColumnCount(b, 0); c++) {
      starts.push_back(x);
      x += GetColumnDisplayWidth(GetColumnAt(b, 0, c));
    }
  }
  Integer scrollable = GetScrollableBandsWidth(), left = LeftCoord(), value = left;
  // With starts at 0, 80 and 200 and the view at 150, a step left goes to 80 and a step right to
  // 200. With no start further right, the view stays where it is.
  if (code == SB_LINELEFT) {
    value = 0;
    for (Integer s : starts)
      if (s < left) value = std::max(value, s);
  } else if (code == SB_LINERIGHT) {
    for (Integer s : starts)
      if (s > left) {
        value = s;
        break;
      }
  } else {
    Integer p = ThumbTrackPos(Handle(), SB_HORZ);
    if (p <= 0) value = 0;
    else if (p >= scrollable) value = scrollable;
    else {
      size_t i = 0;
      while (i + 1 < starts.size() && starts[i + 1] <= p) i++;
      // The thumb snaps to a column start, the one before it in the left half and the next one
      // otherwise. With starts 0, 80 and 200, a scroll area of 150 and a scrollable width of 600,
      // position 100 gives 250, below 300, and goes to 80; position 160 gives 310 and goes to 200.
      bool leftHalf = p + GetScrollAreaWidth() < scrollable / 2;
      value = leftHalf || i + 1 >= starts.size() ? (starts.empty() ? 0 : starts[i]) : starts[i + 1];
    }
  }
  SetLeftCoord(value);
}

void TCustomdxDBGrid::CMExit(TMessage& message) {
  if (FDataLink->Active()) {
    TDataSet* ds = FDataLink->DataSet();
    // A new record nobody typed into is not kept when the grid is left.
    if (FGridOptions.Contains(egoCancelOnExit) && ds->State() == dsInsert && !ds->Modified() &&
        !FDataLink->IsModified())
      ds->Cancel();
    else
      FDataLink->UpdateRecord();
    // What was typed is posted on leaving; an untouched new record stays
    // pending rather than being stored empty.
    if (dxIsEditState(ds) && !(ds->State() == dsInsert && !ds->Modified())) ds->Post();
  }
  if (HideSelection() && IsMultiSelect() && GetSelectedCount() > 0) InvalidateSelection();
  TCustomdxDBTreeListControl::Dispatch(message);
}

void TCustomdxDBGrid::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (button == mbLeft && !shift.Contains(ssDouble) && State() == tlsNormal)
    if (TdxDBTreeListColumn* grouped = GroupColumnAt(x, y)) {
      // A group button: dragged after a few pixels, else clicked.
      FGroupButtonPressed = grouped;
      FGroupPressPos = TPoint{x, y};
      if (CanFocus() && !ComponentState().Contains(csDesigning)) SetFocus();
      return;
    }
  bool pressable = State() == tlsNormal || State() == tlsEditing || State() == tlsNodePressed;
  if (button == mbLeft && shift.Contains(ssDouble) && pressable) {
    TdxTreeListHitInfo hit = GetHitInfo(TPoint{x, y});
    // In grid mode every row is a record; among loaded rows, one with children is a group row and
    // its double click goes on to the base class.
    bool recordRow = hit.Node && (IsGridMode() || hit.Node->Count() == 0);
    if (recordRow && IsHitRowContent(hit.HitCode) && hit.HitCode != htNewItemRow) {
      // A double click is the program's (a drill-down), not the start of an edit.
      KillEditTimer();
      // The clicked row gets the focus before DblClick, so that the handler finds the dataset on
      // the record that was clicked.
      if (hit.Node != FocusedNode()) FocusNode(hit.Node);
      DblClick();
      return;
    }
  }
  TCustomdxDBTreeListControl::MouseDown(button, shift, x, y);
}
